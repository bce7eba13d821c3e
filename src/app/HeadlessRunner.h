#pragma once
// Runs the game without a window: fixed steps that do not wait for the wall clock, so a seed
// and a script give the same run every time.
#include <vector>

#include "app/CommandLine.h"
#include "app/Script.h"
#include "platform/object/Handle.h"
#include "platform/object/Math.h"

namespace sky {

class Engine;
class OutputFile;

// Loads the options' scene, then runs. Returns the exit status. Throws UsageError, naming the script line or the option, for a script
// that asks for the impossible and for a write that fails during the run (a full disk): either
// ends the program with status 2. `log`, when given, is the --log file, checked every frame.
int runHeadless(Engine& e, const Options& options, const std::vector<ScriptCommand>& script,
                const OutputFile* log = nullptr);

// The screen point of an active object whose position lies inside the view; false otherwise.
bool screenPointInView(Engine& e, ObjectHandle h, Vec2& out);

}  // namespace sky

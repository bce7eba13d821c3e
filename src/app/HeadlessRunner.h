#pragma once
// Runs the game without a window: fixed steps that do not wait for the wall clock, so a seed
// and a script give the same run every time.
#include <vector>

#include "app/CommandLine.h"
#include "app/Script.h"

namespace sky {

class Engine;

// Returns the exit status. Throws UsageError for a script that asks for the impossible.
int runHeadless(Engine& e, const Options& options, const std::vector<ScriptCommand>& script);

}  // namespace sky

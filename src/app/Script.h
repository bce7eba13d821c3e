#pragma once
// Headless scripts: lines "SECONDS COMMAND ARGS..."; '#' starts a comment. A command runs at
// the first frame whose unscaled time since start is at least SECONDS.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace sky {

// A long afternoon of commands is a few kilobytes; past this a file is not a script.
inline constexpr std::size_t kMaxScriptBytes = 1024 * 1024;

struct ScriptCommand {
    enum class Kind { Tap, Press, Release, TapObject, TapTag, Screenshot, DumpState, Quit };
    double seconds = 0;
    Kind kind = Kind::Tap;
    float x = 0, y = 0;  // viewport 0..1 from the bottom-left
    std::string text;    // object name, tag or file
    int line = 0;
};

// Throws UsageError naming file and line for anything that does not parse.
std::vector<ScriptCommand> parseScript(const std::string& text, const std::string& fileName);
std::vector<ScriptCommand> loadScript(const std::filesystem::path& file);
// Refuses, naming file and line, a screenshot or dump path that could not be written, before
// the run starts (see checkOutputPath).
void checkScriptOutputs(const std::vector<ScriptCommand>& script, const std::string& fileName,
                        const std::filesystem::path& dataDir);
// "FILE:LINE: ", the place of a command in its script, for messages.
std::string scriptPlace(const std::string& fileName, int line);

}  // namespace sky

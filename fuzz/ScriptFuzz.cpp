// Any bytes as a headless script, read from a file as --script reads it. Whatever they hold:
// the only error is the usage error, naming the file and a line of it; a script that reads is
// in time order with every command within its bounds, and written out again it reads back the
// same.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "app/CommandLine.h"
#include "app/Script.h"

using namespace sky;
using fuzz::require;

namespace {

// Seventeen significant digits are enough to read any double back to the same value: 0.1 is
// written as 0.10000000000000001. The longest such text is 24 characters, so it fits the buffer.
std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

const char* commandName(ScriptCommand::Kind kind) {
    using K = ScriptCommand::Kind;
    switch (kind) {
        case K::Tap: return "tap";
        case K::Press: return "press";
        case K::Release: return "release";
        case K::TapObject: return "tap-object";
        case K::TapTag: return "tap-tag";
        case K::Screenshot: return "screenshot";
        case K::DumpState: return "dump-state";
        case K::Quit: return "quit";
    }
    return "";
}

// Decides both which commands written() gives two coordinates and which ones have their point
// checked.
bool takesPoint(ScriptCommand::Kind kind) {
    return kind == ScriptCommand::Kind::Tap || kind == ScriptCommand::Kind::Press || kind == ScriptCommand::Kind::Release;
}

// Writes one command a line: a tap at 1.5 seconds on (0.25, 0.5) becomes "1.5 tap 0.25 0.5", and a
// quit at 2 seconds "2 quit". The text argument goes in unquoted, which relies on it being a
// single word.
std::string written(const std::vector<ScriptCommand>& script) {
    std::string text;
    for (const ScriptCommand& c : script) {
        text += number(c.seconds) + " " + commandName(c.kind);
        if (takesPoint(c.kind)) text += " " + number(c.x) + " " + number(c.y);
        else if (c.kind != ScriptCommand::Kind::Quit) text += " " + c.text;
        text += "\n";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Sandbox box;
    const auto file = box.root() / "script.txt";
    const std::string text(fuzz::bytesOf(data, size));
    fuzz::writeFile(file, text);
    std::vector<ScriptCommand> script;
    try {
        script = loadScript(file);
    } catch (const UsageError& x) {
        const std::string message = x.what();
        require(message.starts_with(file.string() + ":"), "an error names the file");
        int line = 0;
        // Scanning starts just past the path, so a message going on with ":7: " gives 7. One
        // without a number there matches nothing and skips the line check.
        if (std::sscanf(message.c_str() + file.string().size(), ":%d: ", &line) == 1) {
            int lines = 1;
            for (char c : text) lines += c == '\n';
            require(line >= 1 && line <= lines, "an error names a line of the file");
        }
        return 0;
    }
    for (size_t i = 0; i < script.size(); ++i) {
        const ScriptCommand& c = script[i];
        // The upper bound shuts out infinity, and NaN fails both comparisons.
        require(c.seconds >= 0 && c.seconds <= 1e308, "a command's time is a number of seconds");
        // Equal times are allowed. The test for i == 0 comes first so that script[i - 1] is never
        // read before the start.
        require(i == 0 || script[i - 1].seconds <= c.seconds, "the commands are in time order");
        if (takesPoint(c.kind)) require(c.x >= 0 && c.x <= 1 && c.y >= 0 && c.y <= 1, "a point is in the view");
        if (c.kind == ScriptCommand::Kind::Screenshot) require(c.text.ends_with(".png"), "a screenshot is a PNG");
        // written() separates fields with spaces and ends commands with newlines, so an argument
        // holding either would not read back as one. An empty argument passes.
        require(c.text.find_first_of(" \t\n\v\f\r#") == std::string::npos, "an argument is one word");
    }
    // Parsed from memory and outside the try, so a UsageError here ends the run.
    const auto again = parseScript(written(script), "again");
    // Must come before the loop, which indexes both scripts by the first one's size.
    require(again.size() == script.size(), "a script written out reads back whole");
    // Coordinates and text are compared for every kind, including those written() leaves out, so
    // unused fields must come out of both parses alike.
    for (size_t i = 0; i < script.size(); ++i)
        require(again[i].kind == script[i].kind && again[i].seconds == script[i].seconds && again[i].x == script[i].x &&
                    again[i].y == script[i].y && again[i].text == script[i].text,
                "a script written out reads back the same");
    return 0;
}

/*
 * Turns script text into commands sorted by time. Each line is cut at '#' and split at white space
 * into a time, a command and its arguments; blank lines are skipped but still counted, so messages
 * name the right line. The first bad line throws, so a caller gets the whole script or nothing.
 * checkScriptOutputs works on the parsed list and needs the line number stored in each command.
 */
#include "app/Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "app/CommandLine.h"
#include "app/Files.h"
#include "platform/text/NumberText.h"

namespace sky {

namespace {

bool toNumber(const std::string& s, double& out) {
    // NaN must not get through: it compares false with everything, so it would pass the range
    // checks below and upset the sort.
    return readNumber(s, out) && std::isfinite(out);
}

}  // namespace

std::vector<ScriptCommand> parseScript(const std::string& text, const std::string& fileName) {
    std::vector<ScriptCommand> out;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // Cuts even in the middle of a word, so an object or file name in a script cannot contain
        // '#'. Splitting at white space rules out spaces as well.
        if (size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string t; words >> t;) w.push_back(t);
        if (w.empty()) continue;
        auto fail = [&](const std::string& why) { throw UsageError(scriptPlace(fileName, lineNo) + why); };
        ScriptCommand c;
        c.line = lineNo;
        if (!toNumber(w[0], c.seconds) || c.seconds < 0) fail("'" + w[0] + "' is not a time in seconds");
        if (w.size() < 2) fail("a command is missing after the time");
        const std::string& cmd = w[1];
        auto args = [&](size_t n) {
            // The time and the command are words too: "3 tap 0.5 0.5" has four words for two
            // arguments.
            if (w.size() != n + 2) fail("'" + cmd + "' takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
        };
        auto point = [&] {
            // Must come first, as it makes sure that w[2] and w[3] exist.
            args(2);
            double x = 0, y = 0;  // fail() throws, but the compiler cannot see it
            if (!toNumber(w[2], x) || !toNumber(w[3], y)) fail("'" + cmd + "' needs two numbers");
            // Outside the view a tap would land on nothing, and the run would quietly mean less.
            if (x < 0 || x > 1 || y < 0 || y > 1) fail("'" + cmd + "' takes viewport coordinates from 0 to 1");
            c.x = float(x);
            c.y = float(y);
        };
        using K = ScriptCommand::Kind;
        if (cmd == "tap" || cmd == "press" || cmd == "release") {
            c.kind = cmd == "tap" ? K::Tap : cmd == "press" ? K::Press : K::Release;
            point();
        } else if (cmd == "tap-object" || cmd == "tap-tag") {
            c.kind = cmd == "tap-object" ? K::TapObject : K::TapTag;
            args(1);
            c.text = w[2];
        } else if (cmd == "screenshot") {
            c.kind = K::Screenshot;
            args(1);
            c.text = w[2];
            // At least one character must stand before the ending: "a.png" passes and ".png" does
            // not. Testing the length first also keeps the subtraction from going below zero.
            if (c.text.size() < 5 || c.text.substr(c.text.size() - 4) != ".png") fail("screenshot file must end in .png");
        } else if (cmd == "dump-state") {
            c.kind = K::DumpState;
            args(1);
            c.text = w[2];
        } else if (cmd == "quit") {
            c.kind = K::Quit;
            args(0);
        } else {
            fail("unknown command '" + cmd + "'");
        }
        out.push_back(std::move(c));
    }
    // Lines may be written out of order; equal times keep the order of the file.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.seconds < b.seconds; });
    return out;
}

std::string scriptPlace(const std::string& fileName, int line) {
    return fileName + ":" + std::to_string(line) + ": ";
}

void checkScriptOutputs(const std::vector<ScriptCommand>& script, const std::string& fileName,
                        const std::filesystem::path& dataDir) {
    for (const ScriptCommand& c : script) {
        if (c.kind != ScriptCommand::Kind::Screenshot && c.kind != ScriptCommand::Kind::DumpState) continue;
        const char* name = c.kind == ScriptCommand::Kind::Screenshot ? "screenshot" : "dump-state";
        // The place and command stand in for the option name, so a message reads "run.txt:3:
        // screenshot: out.png: is a folder".
        checkOutputPath(c.text, scriptPlace(fileName, c.line) + name, dataDir);
    }
}

std::vector<ScriptCommand> loadScript(const std::filesystem::path& file) {
    // The path goes along only for messages; a file that cannot be read or is over the limit
    // throws before any parsing.
    return parseScript(readInputFile(file, kMaxScriptBytes), file.string());
}

}  // namespace sky

// Any bytes as the program's arguments, one between each pair of NUL bytes. Whatever they
// hold: the only error is the usage error; options that parse keep their bounds (a window's
// size, the frame rate, a headless run of seconds or frames, never both, a scene to start on);
// the data folder is not touched on the way; and written out again they parse the same.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/CommandLine.h"

namespace fs = std::filesystem;
using namespace sky;
using fuzz::require;

namespace {

std::vector<std::string> written(const Options& o) {
    std::vector<std::string> args = {"--data-dir", o.dataDir.string(), "--scene", o.scene, "--fps", std::to_string(o.fps)};
    auto add = [&](const char* option, const std::string& value) {
        args.push_back(option);
        args.push_back(value);
    };
    if (o.configFile) add("--config", o.configFile->string());
    if (o.adService) add("--ad-service", *o.adService);
    if (o.seedGiven) add("--seed", std::to_string(o.seed));
    if (o.sizeGiven) add("--size", std::to_string(o.width) + "x" + std::to_string(o.height));
    if (o.clock) add("--clock", o.clock->toIso());
    if (o.seconds) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", *o.seconds);
        add("--seconds", text);
    }
    if (o.frames) add("--frames", std::to_string(*o.frames));
    if (o.script) add("--script", o.script->string());
    if (o.logFile) add("--log", o.logFile->string());
    if (o.dumpState) add("--dump-state", o.dumpState->string());
    for (auto [given, flag] : {std::pair{o.fullscreen, "--fullscreen"}, {o.stats, "--stats"}, {o.headless, "--headless"},
                               {o.liveNetwork, "--live-network"}})
        if (given) args.push_back(flag);
    return args;
}

// A window without --seed draws a fresh seed each time.
bool same(const Options& a, const Options& b) {
    return a.dataDir == b.dataDir && a.configFile == b.configFile && a.adService == b.adService && a.scene == b.scene &&
           (a.seed == b.seed || (!a.seedGiven && !a.headless)) && a.seedGiven == b.seedGiven && a.width == b.width && a.height == b.height &&
           a.sizeGiven == b.sizeGiven && a.fullscreen == b.fullscreen && a.stats == b.stats && a.headless == b.headless &&
           a.liveNetwork == b.liveNetwork && a.clock == b.clock && a.fps == b.fps && a.seconds == b.seconds &&
           a.frames == b.frames && a.script == b.script && a.logFile == b.logFile && a.dumpState == b.dumpState;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The default data folder is in a folder of the run's own, which must stay empty.
    static const fuzz::Sandbox box;
    static const bool placed = ::setenv("XDG_DATA_HOME", (box.root() / "data").c_str(), 1) == 0;
    require(placed, "the data folder is placed");
    std::vector<std::string> args(1);
    for (char c : fuzz::bytesOf(data, size)) {
        if (c == '\0') args.emplace_back();
        else args.back() += c;
    }
    Options o;
    try {
        o = parseCommandLine(args);
    } catch (const UsageError&) {
        require(fuzz::listTree(box.root()).empty(), "a command line is refused before the data folder is touched");
        return 0;
    }
    require(fuzz::listTree(box.root()).empty(), "a command line is read before the data folder is touched");
    if (o.help || o.version) return 0;
    require(o.width >= kMinWindowSide && o.width <= kMaxWindowSide && o.height >= kMinWindowSide &&
                o.height <= kMaxWindowSide,
            "a window's size is within its bounds");
    require(o.fps >= 1 && o.fps <= 1000, "the frame rate is within its bounds");
    require(o.scene == "Home" || o.scene == "Level" || o.scene == "Main", "a scene to start on");
    require(!o.dataDir.empty(), "a data folder");
    if (o.headless) {
        require(bool(o.seconds) != bool(o.frames), "a headless run is given seconds or frames");
        require(o.frames ? *o.frames >= 0 && *o.frames <= 1000000000 : *o.seconds >= 0 && *o.seconds * o.fps <= 1e9,
                "a headless run ends");
    } else {
        require(!o.seconds && !o.frames && !o.script && !o.dumpState && !o.liveNetwork && !o.clock,
                "the headless options only with --headless");
    }
    require(same(parseCommandLine(written(o)), o), "a command line written out parses the same");
    return 0;
}

#pragma once
// The command line of the program, parsed and checked before anything touches the data folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/time/LocalTime.h"

namespace sky {

// Bad input: ends the program with exit status 2 and this message, naming the place.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    bool help = false;     // print the usage and do nothing else
    bool version = false;  // print the version and do nothing else
    std::filesystem::path dataDir;
    std::optional<std::filesystem::path> configFile;
    std::optional<std::string> adService;  // replaces the configuration's ad service address
    std::string scene = "Home";
    uint64_t seed = 1;       // headless; a window or a page draws a fresh one unless given
    bool seedGiven = false;
    int width = 540, height = 960;
    bool sizeGiven = false;  // --size: that many pixels, not grown for a high-DPI display
    bool fullscreen = false;
    bool stats = false;

    bool headless = false;
    // Headless runs wait for a transfer in flight at a fixed point of the frame sequence, so a
    // run is the same with a network; this lets it run on the wall clock as a window does.
    bool liveNetwork = false;
    // The local date and time the run starts at, advancing with the run's own time, so that
    // the times it stores are the same on every run.
    std::optional<LocalTime> clock;
    int fps = 60;
    std::optional<double> seconds;
    std::optional<long> frames;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> logFile;
    std::optional<std::filesystem::path> dumpState;
};

// The window sizes --size accepts, in pixels, either side.
inline constexpr int kMinWindowSide = 16, kMaxWindowSide = 16384;

Options parseCommandLine(const std::vector<std::string>& args);
// The whole of --help: the usage, then what a player needs to know to start it.
std::string usageText();
// The log line of a drawn seed, which --seed (or ?seed=) takes to play the same game again.
std::string seedLine(uint64_t seed);
// "skypop VERSION", what --version prints.
std::string versionText();

}  // namespace sky

/*
 * Turns the program's arguments into an Options value, or throws UsageError on bad input.
 * parseCommandLine reads the arguments from left to right and checks each value as it meets it.
 * What depends on several options waits until the loop is done: the length of a headless run, the
 * options a window refuses, the seed, and the output paths. So options may come in any order,
 * except that a later repeat replaces an earlier one and --help or --version ends the reading.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>

#include "app/Config.h"
#include "app/Files.h"
#include "platform/random/Random.h"
#include "platform/storage/AssetFolder.h"
#include "platform/storage/DataFolder.h"
#include "platform/text/NumberText.h"

namespace sky {

namespace {

// Longer than anyone would watch (about 190 days at 60 fps), and far from where the frame count
// or the game clock lose precision.
constexpr double kMaxFrames = 1e9;

// Reads the text as a T and puts the option's name in the error, so the caller adds only its own
// range check. T sets what fits: seeds are read as uint64_t, frame counts as long.
template <class T> T number(const std::string& option, const std::string& text) {
    T value{};
    if (!readNumber(text, value))
        throw UsageError(option + ": '" + text + "' is not a number");
    return value;
}

double seconds(const std::string& option, const std::string& text) {
    // from_chars for double is in our library, but keep the check on what it accepts explicit.
    double v = number<double>(option, text);
    // The finite test is needed beside the sign test: a NaN compares false with everything, so it
    // would pass both v < 0 here and the frame limit in parseCommandLine.
    if (!std::isfinite(v) || v < 0) throw UsageError(option + ": '" + text + "' is not a number of seconds");
    return v;
}

}  // namespace

// The size limits and the asset variable's name are put in from the constants the program uses, so
// the help follows when they change. The option list itself is plain text and must be kept in step
// with parseCommandLine by hand.
std::string usageText() {
    return "usage: skypop [--data-dir DIR] [--config FILE] [--ad-service URL] [--scene NAME] [--seed N] [--size WxH] [--fullscreen] [--stats]\n"
           "       skypop --headless [--fps N] (--seconds S | --frames N) [--script FILE] [--log FILE]\n"
           "              [--dump-state FILE] [--clock YYYY-MM-DDTHH:MM:SS] [--live-network]\n"
           "              [...the options above]\n"
           "       skypop --help | --version\n"
           "\n"
           "  --scene NAME   the screen to start on: Home (the title, the default), Level or Main (a game)\n"
           "  --size WxH     the window's size in pixels, " + std::to_string(kMinWindowSide) + " to " +
           std::to_string(kMaxWindowSide) + " either side\n"
           "                 (default: 540x960, grown to match a high-DPI screen)\n"
           "  --fullscreen   start on the whole screen\n"
           "  --data-dir DIR where settings, the ad catalogue and logs are kept\n"
           "                 (default: $XDG_DATA_HOME/skypop, else ~/.local/share/skypop)\n"
           "  --seed N       play the game of that seed again; a window draws a new one at every\n"
           "                 start and logs it, a headless run plays seed 1\n"
           "  --ad-service URL  http or https, a host, a port if any, and a folder if the\n"
           "                 catalogues sit in one: the request's path goes after it\n"
           "\n"
           "keys: Escape goes back (closes what is open, pauses a game, leaves the level screen);\n"
           "      F11 switches between the whole screen and a window\n"
           "environment: " + std::string(kAssetFolderVariable) + "=DIR reads the game's art from DIR\n";
}

std::string seedLine(uint64_t seed) { return "Seed " + std::to_string(seed) + " (--seed plays this game again)"; }

// The pieces are joined as adjacent literals, so SKYPOP_VERSION_TEXT has to be a quoted string.
std::string versionText() { return "skypop " SKYPOP_VERSION_TEXT "\n"; }

Options parseCommandLine(const std::vector<std::string>& args) {
    Options o;
    o.dataDir = defaultDataFolder();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop doesn't read it as an option.
        // It is taken even when it starts with a dash, which is how "--frames -5" gets as far as
        // its own range check. The reference a was bound before i moved and still names the option
        // in messages.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + ": needs a value");
            return args[++i];
        };
        if (a == "--data-dir") {
            o.dataDir = value();
            // An empty folder name would quietly mean the current folder.
            if (o.dataDir.empty()) throw UsageError("--data-dir: needs a folder name");
        }
        else if (a == "--config") {
            o.configFile = value();
            checkInputPath(*o.configFile, a);
        } else if (a == "--ad-service") {
            o.adService = value();
            // The check loadConfig makes for the file's address, with one difference: the file may
            // leave the address empty to download no ads, while an empty one is refused here.
            checkAdServiceAddress("--ad-service", *o.adService);
        } else if (a == "--scene") {
            o.scene = value();
            // The overlays are loaded over a scene by the ads that open them; started alone
            // they are a dark screen with buttons that lead nowhere.
            if (o.scene != "Home" && o.scene != "Level" && o.scene != "Main")
                throw UsageError("--scene: '" + o.scene + "' is not a scene to start on (Home, Level or Main)");
        }
        else if (a == "--seed") {
            o.seed = number<uint64_t>(a, value());
            // Tells "--seed 1" from the default seed of 1; without it a window would replace the
            // seed the player asked for with a fresh one.
            o.seedGiven = true;
        } else if (a == "--size") {
            const std::string& v = value();
            // Splits at the first x: "540x960" has it at index 3, which gives "540" and "960".
            size_t x = v.find('x');
            if (x == std::string::npos) throw UsageError("--size: '" + v + "' is not WIDTHxHEIGHT");
            o.width = number<int>(a, v.substr(0, x));
            o.height = number<int>(a, v.substr(x + 1));
            o.sizeGiven = true;
            // Both limits are themselves allowed, so 16x16384 passes and 15x960 is refused.
            if (o.width < kMinWindowSide || o.height < kMinWindowSide || o.width > kMaxWindowSide ||
                o.height > kMaxWindowSide)
                throw UsageError("--size: " + v + " is out of range");
        } else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--stats") o.stats = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--live-network") o.liveNetwork = true;
        else if (a == "--clock") {
            const std::string& v = value();
            o.clock = LocalTime::parseIso(v);
            if (!o.clock) throw UsageError("--clock: '" + v + "' is not a date and time (YYYY-MM-DDTHH:MM:SS)");
        }
        else if (a == "--fps") {
            o.fps = number<int>(a, value());
            if (o.fps < 1 || o.fps > 1000) throw UsageError("--fps: must be between 1 and 1000");
        } else if (a == "--seconds") o.seconds = seconds(a, value());
        else if (a == "--frames") {
            o.frames = number<long>(a, value());
            // Zero is accepted and counts as a given length.
            if (*o.frames < 0) throw UsageError("--frames: must not be negative");
        } else if (a == "--script") {
            o.script = value();
            checkInputPath(*o.script, a);
        } else if (a == "--log") o.logFile = value();
        else if (a == "--dump-state") o.dumpState = value();
        else if (a == "--help" || a == "-h") {
            // Returns at once, so later arguments aren't read and the checks after the loop are
            // skipped: "--help --bogus" gives the help, while "--bogus --help" is an error.
            o.help = true;
            return o;
        } else if (a == "--version") {
            o.version = true;
            return o;
        }
        else throw UsageError("unknown option '" + a + "'");
    }
    // A headless run needs exactly one length, in seconds or in frames, to know where it ends.
    if (o.headless) {
        if (o.seconds && o.frames) throw UsageError("--headless: give --seconds or --frames, not both");
        if (!o.seconds && !o.frames) throw UsageError("--headless: needs --seconds S or --frames N");
        // Worked out after the loop, since --fps may follow --seconds. 2000000 seconds are 120
        // million frames at 60 fps and pass, but 2 billion at 1000 fps and are refused. The
        // product stays a double, so a huge number of seconds can't overflow an integer before it
        // is compared.
        const double frames = o.frames ? double(*o.frames) : *o.seconds * o.fps;
        if (frames > kMaxFrames)
            throw UsageError(std::string(o.frames ? "--frames" : "--seconds") + ": a run of more than " +
                             std::to_string(long(kMaxFrames)) + " frames is out of range");
    } else {
        // For the optional values, bool() asks whether the option was given, not what it holds, so
        // "--frames 0" is refused here too. With several such options the error names the first in
        // this list, whatever their order on the command line.
        for (auto [given, name] : {std::pair{bool(o.seconds), "--seconds"}, {bool(o.frames), "--frames"},
                                   {bool(o.script), "--script"}, {bool(o.dumpState), "--dump-state"},
                                   {o.liveNetwork, "--live-network"}, {bool(o.clock), "--clock"}})
            if (given) throw UsageError(std::string(name) + ": only with --headless");
    }
    // A window or a page plays a new game at every start (a child would learn a fixed one, and
    // the stored coin tosses would always fall the same way); headless runs are repeatable.
    if (!o.headless && !o.seedGiven) o.seed = Random::freshSeed();
    // Output paths are checked against the data folder, which is final only now: --data-dir may
    // come after --log.
    if (o.logFile) checkOutputPath(*o.logFile, "--log", o.dataDir);
    if (o.dumpState) checkOutputPath(*o.dumpState, "--dump-state", o.dataDir);
    return o;
}

}  // namespace sky

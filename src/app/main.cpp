// skypop: the game in a window, or headless for scripts and tests.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>

#include "ads/crosspromo/ZebAdsClient.h"
#include "app/CommandLine.h"
#include "app/Config.h"
#include "app/ConfigureGame.h"
#include "app/Files.h"
#include "app/HeadlessRunner.h"
#include "app/Platforms.h"
#include "app/Script.h"
#include "platform/Engine.h"
#include "platform/analytics/JsonLinesAnalytics.h"
#include "platform/storage/DataFiles.h"
#include "platform/sdl/Desktop.h"
#include "platform/storage/Settings.h"

#if defined(__SANITIZE_ADDRESS__)
// D-Bus, which SDL's video opens for a screenshot canvas under a display, keeps a buffer for the
// life of the process: not ours to free, and not a leak of the game's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
// Quietly: standard error is the program's own, and tests read it line by line.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace {

// Big enough for a long afternoon of play, small enough to mail.
constexpr std::uintmax_t kWindowLogBytes = 256 * 1024;

int usageFailure(const std::string& message) {
    std::cerr << "skypop: " << sky::printable(message) << (message.ends_with("\n") ? "" : "\n");
    return 2;
}

int run(int argc, char** argv) {
    using namespace sky;
    const auto started = std::chrono::steady_clock::now();
    Options options;
    std::vector<ScriptCommand> script;
    Config config;
    // Everything the user gave is checked, outputs included, before any file is opened for
    // writing or the data folder is touched: a run refused with status 2 changes nothing.
    options = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help || options.version) {
        std::cout << (options.help ? usageText() : versionText());
        return std::cout.flush() ? 0 : 1;
    }
    if (options.script) {
        script = loadScript(*options.script);
        checkScriptOutputs(script, options.script->string(), options.dataDir);
    }
    config = programConfig(options);

    // The logs outlive the engine: its last save may still have something to say.
    std::unique_ptr<OutputFile> logFile;
    std::unique_ptr<RotatingLog> windowLog;
    // Headless, the network keeps step with the frames, so a seed and a script give the same log;
    // a window hands links and posts to the desktop.
    Engine engine(EngineOptions{options.dataDir, options.seed, {options.width, options.height}},
                  platformServices(options.headless ? Platform::Headless : Platform::Window, {options.dataDir, config}));
    engine.setAnalytics(std::make_unique<JsonLinesAnalytics>(
        options.dataDir, [&engine](const std::string& line) { engine.log().write(line); }));
    configureGame(engine, config);
    ZebAdsClient::service.http.waitInPoll = options.headless && !options.liveNetwork;

    if (options.logFile) {
        logFile = std::make_unique<OutputFile>(*options.logFile, OutputFile::Mode::Truncate);
        if (!logFile->ok()) return usageFailure("--log: " + logFile->error());
        engine.log().addSink([f = logFile.get()](std::string_view line) { f->write(std::string(line) + '\n'); });
    }
    // Said once. A save that failed (a full disk) is tried again at every later one, so then the
    // line promises nothing it cannot keep: saving may resume without another word.
    // Not before the game starts: the settings file is made when first asked for.
    auto watchSettings = [&] {
        engine.settings().onCannotKeep([&](const std::string& reason, bool forNow) {
            std::cerr << "skypop: settings in " << printable(options.dataDir.string())
                      << (forNow ? " cannot be saved for now; scores are not being saved, and each later save tries again ("
                                 : " cannot be kept; scores will not be saved (")
                      << printable(reason) << ")\n";
        });
    };

    if (options.headless) {
        watchSettings();
        return runHeadless(engine, options, script, logFile.get());
    }
    WindowOptions window{options.width, options.height, options.fullscreen, options.stats, "Skypop", started, {}};
    window.scaleToDisplay = !options.sizeGiven;
    window.noDisplayMessage = [&](const std::string& reason) {
        std::cerr << "skypop: no display to open the game window on (" << reason << "); to play headless instead, run:\n"
                  << "  " << argv[0] << " --headless --seconds 30 --dump-state /dev/stdout\n";
    };
    window.displayFound = [&] {
        if (!logFile) {
            // A window has no terminal to read: what went wrong is kept beside the settings.
            std::error_code ignored;
            std::filesystem::create_directories(options.dataDir, ignored);
            windowLog = std::make_unique<RotatingLog>(options.dataDir / dataFiles::kLog, kWindowLogBytes);
            if (!windowLog->error().empty()) std::cerr << "skypop: no log is kept: " << printable(windowLog->error()) << "\n";
            engine.log().addSink([f = windowLog.get()](std::string_view line) { f->write(line); });
        }
        watchSettings();
        if (!options.seedGiven) engine.log().write(seedLine(options.seed));
        engine.loadSceneNow(options.scene);
    };
    return runWindow(engine, window);
}

}  // namespace

// Nothing leaves the program as an uncaught exception: whatever goes wrong, from the first
// option to the last save, ends with a line that says so and a status.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const sky::UsageError& e) {
        return usageFailure(e.what());
    } catch (const std::bad_alloc&) {
        // No allocation here: there may be no memory left for one.
        std::fputs("skypop: out of memory\n", stderr);
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "skypop: " << sky::printable(e.what()) << "\n";
        return 1;
    } catch (...) {
        std::fputs("skypop: stopped by an unknown error\n", stderr);
        return 1;
    }
}

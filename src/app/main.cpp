// skypop: the game in a window, or headless for scripts and tests.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

#include "ads/crosspromo/ZebAdsClient.h"
#include "app/CommandLine.h"
#include "app/Config.h"
#include "app/HeadlessRunner.h"
#include "app/Script.h"
#include "app/WindowRunner.h"
#include "platform/Engine.h"
#include "platform/sdl/SdlImageDecoder.h"
#include "platform/sdl/SdlUrlOpener.h"
#include "scenes/Scenes.h"

int main(int argc, char** argv) {
    using namespace sky;
    const auto started = std::chrono::steady_clock::now();
    Options options;
    std::vector<ScriptCommand> script;
    Config config;
    std::unique_ptr<std::ofstream> logFile;
    // Everything the user gave is checked before the data folder is touched.
    try {
        options = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (options.script) script = loadScript(*options.script);
        if (options.configFile) config = loadConfig(*options.configFile);
        else if (std::filesystem::exists(defaultConfigFile())) config = loadConfig(defaultConfigFile());
        if (options.adService) config.adServiceBaseUrl = *options.adService;
        if (options.logFile) {
            logFile = std::make_unique<std::ofstream>(*options.logFile, std::ios::binary | std::ios::trunc);
            if (!*logFile) throw UsageError("--log: " + options.logFile->string() + ": cannot be written");
        }
    } catch (const UsageError& e) {
        std::cerr << "skypop: " << e.what() << (std::string(e.what()).ends_with("\n") ? "" : "\n");
        return 2;
    }

    Engine engine(EngineOptions{options.dataDir, options.seed, {options.width, options.height}});
    if (logFile) engine.log().addSink([f = logFile.get()](std::string_view line) { *f << line << '\n' << std::flush; });
    registerGame(engine);
    setConfig(config);
    ZebAdsClient::service.baseUrl = config.adServiceBaseUrl;
    ZebAdsClient::service.appId = config.appId;
    engine.setImageDecoder(std::make_unique<SdlImageDecoder>());
    if (!engine.hasScene(options.scene)) {
        std::cerr << "skypop: --scene: unknown scene '" << options.scene << "'\n";
        return 2;
    }

    try {
        if (options.headless) {
            engine.loadSceneNow(options.scene);
            return runHeadless(engine, options, script);
        }
        WindowOptions window{options.width, options.height, options.fullscreen, options.stats, "Skypop", started, {}};
        window.noDisplayMessage = [&](const std::string& reason) {
            std::cerr << "skypop: no display to open the game window on (" << reason << "); to play headless instead, run:\n"
                      << "  " << argv[0] << " --headless --seconds 30 --dump-state /dev/stdout\n";
        };
        engine.setUrlOpener(std::make_unique<SdlUrlOpener>());
        engine.loadSceneNow(options.scene);
        int status = runWindow(engine, window);
        return status;
    } catch (const UsageError& e) {
        std::cerr << "skypop: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "skypop: " << e.what() << "\n";
        return 1;
    }
}

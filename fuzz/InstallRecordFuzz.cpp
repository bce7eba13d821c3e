// Any bytes as Ads.files, the record of what the last install put in the data folder, then an
// install of a small catalogue over it, as the game does it: downloaded (from a server on
// 127.0.0.1), unpacked and switched in. Whatever the record names: nothing outside the data
// folder and none of the game's own files is touched, the new catalogue is installed whole,
// and nothing of the install is left beside it.
#include <iostream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ads/crosspromo/ZebAdsClient.h"
#include "platform/Engine.h"
#include "platform/HeadlessServices.h"
#include "platform/storage/Settings.h"
#include "support/TestHttpServer.h"
#include "support/ZebAdsClientTestAccess.h"

namespace fs = std::filesystem;
using namespace sky;
using fuzz::require;

namespace {

// The catalogue served: Ads.json and two pictures, one in a folder (fixtures/ holds the archive
// and its files, made by make_seeds.py).
const fs::path kFixtures = fs::path(SKYPOP_FUZZ_DIR) / "fixtures" / "catalogue";
const char* const kNewFiles[] = {"Ads.json", "c.png", "sub/d.png"};

// What the folder holds before the install: the game's own files, an old catalogue, and a
// file of the player's beside the data folder.
const std::vector<std::pair<std::string, std::string>> kOwnFiles = {
    {"analytics.jsonl", "{\"event\": \"own\"}\n"}, {"skypop.log", "own log\n"}, {"Ads.lock", ""}};
const std::vector<std::pair<std::string, std::string>> kOldCatalogue = {
    {"Ads.json", "[]"}, {"a.png", "old a"}, {"sub/b.png", "old b"}, {"c.png", "old c"}};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::cout.rdbuf(nullptr);  // the install prints each entry's name
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Sandbox box;
    static test::TestHttpServer server;
    static const bool served = [] {
        server.answer(200, fuzz::readFile(kFixtures.parent_path() / "catalogue.zip"));
        return true;
    }();
    require(served, "the catalogue is served");
    box.clear();
    const fs::path dir = box.root() / "data";
    fuzz::writeFile(box.root() / "outside.png", "the player's");

    ZebAdsClientTestAccess::resetStatics();
    ZebAdsClient::service = {};
    ZebAdsClient::service.baseUrl = server.baseUrl();
    ZebAdsClient::service.http.waitInPoll = true;
    auto engine = std::make_unique<Engine>(EngineOptions{dir, 1, {540, 960}}, headlessServices(dir));
    std::vector<std::string> lines;
    engine->log().addSink([&lines](std::string_view line) { lines.emplace_back(line); });
    engine->settings().setInt("MaxScore", 1655);
    engine->settings().save();
    for (const auto& [name, bytes] : kOwnFiles) fuzz::writeFile(dir / name, bytes);
    for (const auto& [name, bytes] : kOldCatalogue) {
        fs::create_directories((dir / name).parent_path());
        fuzz::writeFile(dir / name, bytes);
    }
    fuzz::writeFile(dir / "Ads.files", fuzz::bytesOf(data, size));

    engine->registerScene("Plain", [](Engine&) {});
    engine->loadSceneNow("Plain");
    ZebAdsClient& client = engine->add<ZebAdsClient>(engine->createObject("ZebAdsClient"));
    client.ZebAdsAppId = "skypop";
    engine->flushStarts();
    for (int frame = 0; client.isDownloading || ZebAdsClientTestAccess::isInstalling(client); ++frame) {
        require(frame < 1000, "the install ends");
        engine->frame(1.0 / 60);
    }
    require(std::find(lines.begin(), lines.end(), "Will check again for ad updates in 24 hours") != lines.end(),
            "the catalogue is installed, whatever the record says");
    for (const char* name : kNewFiles)
        require(fuzz::readFile(dir / name) == fuzz::readFile(kFixtures / name), "every file of the catalogue is in place");
    for (const auto& [name, bytes] : kOwnFiles) require(fuzz::readFile(dir / name) == bytes, "the game's own files stay");
    require(engine->settings().getInt("MaxScore") == 1655 && fs::is_regular_file(dir / "settings.db"),
            "the settings stay");
    require(fuzz::readFile(box.root() / "outside.png") == "the player's" && fuzz::listTree(box.root()).size() ==
                fuzz::listTree(dir).size() + 2, "nothing outside the data folder is touched");
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        require(!name.starts_with("Ads.staging") && !name.starts_with("Ads.old") && !name.ends_with(".part"),
                "nothing of the install is left");
    }
    return 0;
}

// Any bytes as Ads.files, the record of what the last install put in the data folder, then an
// install of a small catalogue over it, as the game does it: downloaded (from a server on
// 127.0.0.1), unpacked and switched in. Whatever the record names: what it reads as is written
// back the same; nothing outside the data folder and none of the game's own files is touched,
// links in the folder included; the new catalogue is installed whole; and nothing of the
// install is left beside it.
#include <iostream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ads/crosspromo/ZebAdsClient.h"
#include "platform/Engine.h"
#include "platform/HeadlessServices.h"
#include "platform/storage/DataFiles.h"
#include "platform/storage/FolderSwap.h"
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

// What the folder holds before the install: the game's own files, an old catalogue, and links
// to a folder of the player's beside the data folder.
const std::vector<std::pair<std::string, std::string>> kOwnFiles = {
    {"analytics.jsonl", "{\"event\": \"own\"}\n"}, {"skypop.log", "own log\n"}, {"Ads.lock", ""},
    {"shared/skypop-1.png", "a shared picture"}};
const std::vector<std::pair<std::string, std::string>> kOldCatalogue = {
    {"Ads.json", "[]"}, {"a.png", "old a"}, {"sub/b.png", "old b"}, {"c.png", "old c"}};

// Relative, every part a name (no "." or ".."), no control character.
bool plainName(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    for (const auto& part : fs::path(path))
        if (part.empty() || part == "." || part == "..") return false;
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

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
    const std::string record(fuzz::bytesOf(data, size));
    const FileSet recorded = FolderSwap::parseRecord(record, dataFiles::isGameFile);
    for (const auto& [path, mark] : recorded)
        require(plainName(path) && !dataFiles::isGameFile(path), "a record reads as plain names of the catalogue's own");
    require(FolderSwap::parseRecord(FolderSwap::recordText(recorded), dataFiles::isGameFile) == recorded,
            "a record written out reads back the same");

    const fs::path dir = box.root() / "data";
    const fs::path outside = box.root() / "outside";
    fs::create_directories(outside);
    fuzz::writeFile(outside / "p.png", "the player's");
    fs::create_directories(dir);
    fs::create_directory_symlink(outside, dir / "linked");
    fs::create_symlink(outside / "p.png", dir / "link.png");

    ZebAdsClientTestAccess::resetStatics();
    ZebAdsClient::service = {};
    ZebAdsClient::service.baseUrl = server.baseUrl();
    ZebAdsClient::service.http.waitInPoll = true;
    auto engine = std::make_unique<Engine>(EngineOptions{dir, 1, {540, 960}}, headlessServices(dir));
    std::vector<std::string> lines;
    engine->log().addSink([&lines](std::string_view line) { lines.emplace_back(line); });
    engine->settings().setInt("MaxScore", 1655);
    engine->settings().save();
    for (const auto& [name, bytes] : kOwnFiles) {
        fs::create_directories((dir / name).parent_path());
        fuzz::writeFile(dir / name, bytes);
    }
    for (const auto& [name, bytes] : kOldCatalogue) {
        fs::create_directories((dir / name).parent_path());
        fuzz::writeFile(dir / name, bytes);
    }
    fuzz::writeFile(dir / dataFiles::kAdsRecord, record);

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
    require(fuzz::listTree(outside) == std::map<std::string, std::string>{{"p.png", "file"}} &&
                fuzz::readFile(outside / "p.png") == "the player's" &&
                fuzz::listTree(box.root()).size() == fuzz::listTree(dir).size() + 3,
            "nothing outside the data folder is touched");
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        require(!name.starts_with(dataFiles::kAdsStaging) && !name.starts_with(dataFiles::kAdsBackup) &&
                    !name.ends_with(".part"),
                "nothing of the install is left");
    }
    return 0;
}

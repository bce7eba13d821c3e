// The program with its ad service: the option, and a real run against the reference service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ProgramRun.h"
#include "support/PythonServer.h"
#include "support/TestHttpServer.h"
#include "support/ZipMaker.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;

using CrossPromoRun = ProgramRun;

TEST_F(CrossPromoRun, AnAdServiceThatIsNotAWebAddressIsRefused) {
    for (const char* bad : {"file:///etc", "ftp://127.0.0.1", "127.0.0.1:8080", "http://", "'http://a b'", "http:///ads",
                            "'http://?id=1'", "'http://a.example/?x=1'", "'http://a.example/#top'"}) {
        EXPECT_EQ(run(std::string("--headless --frames 1 --data-dir ") + (dir / "d").string() + " --ad-service " + bad), 2);
        EXPECT_NE(readAll(dir / "err").find("--ad-service"), std::string::npos) << bad;
        EXPECT_FALSE(fs::exists(dir / "d"));
    }
}

// The reference service from tools/, on a free loopback port.
class ReferenceService : public PythonServer {
public:
    explicit ReferenceService(const fs::path& dir)
        : PythonServer(dir / "port", {std::string(SKYPOP_ASSET_DIR) + "/../tools/ad-service/serve.py", "--quiet"}) {}
    std::string url() const { return "http://127.0.0.1:" + port(); }
};

TEST_F(CrossPromoRun, TheTitleShowsTheDemoCatalogueFromTheReferenceService) {
    ReferenceService service(dir);
    ASSERT_TRUE(service.up()) << "python3 and tools/ad-service/serve.py are needed";
    const std::string data = (dir / "data").string();
    // A headless run waits for the transfer at a fixed frame: one short run is enough.
    ASSERT_EQ(run("--headless --seconds 1 --scene Home --data-dir " + data + " --ad-service " + service.url()), 0);
    ASSERT_TRUE(fs::exists(dir / "data" / "Ads.json"));
    EXPECT_NE(readAll(dir / "out").find("Ads.json\n"), std::string::npos) << "entry names on standard output";
    EXPECT_TRUE(fs::exists(dir / "data" / "kite_day_thumb.png"));

    // The next start is within a day: no download, the ads from the data folder, tapped. Yes
    // brings the grown-up gate of the configuration we ship; a first run reads the right answer
    // from its state dump, and the same run again, same seed, taps it.
    const std::string taps = "1 tap-object ZebThumbAd\n2 tap-object DownloadButton\n";
    std::ofstream(dir / "ask.txt") << taps << "3 dump-state " + (dir / "gate.json").string() + "\n";
    ASSERT_EQ(run("--headless --seconds 4 --scene Home --data-dir " + data + " --ad-service " + service.url() +
                  " --script " + (dir / "ask.txt").string()), 0);
    auto gate = nlohmann::json::parse(readAll(dir / "gate.json"));
    ASSERT_TRUE(gate.contains("gate"));
    EXPECT_EQ(gate["openedUrls"], nlohmann::json::array()) << "nothing opens before the grown-up answers";
    std::ofstream(dir / "play.txt") << taps << "3 tap-object " << gate["gate"]["answer"].get<std::string>() << "\n"
                                    << "8 dump-state " + (dir / "state.json").string() + "\n";
    ASSERT_EQ(run("--headless --seconds 9 --scene Home --data-dir " + data + " --ad-service " + service.url() +
                  " --script " + (dir / "play.txt").string() + " --log " + (dir / "log").string()), 0);
    EXPECT_EQ(readAll(dir / "log").find("Will check again"), std::string::npos);
    auto state = nlohmann::json::parse(readAll(dir / "state.json"));
    EXPECT_EQ(state["openedUrls"], nlohmann::json::array({"https://zebworks.example/apps/bubble-bath"}));
    EXPECT_EQ(state["gameState"], "Playing");
    bool fullScreen = false;
    for (auto& o : state["objects"]) fullScreen |= o["name"] == "FullScreenAdImage";
    EXPECT_TRUE(fullScreen) << "the title's full-screen ad, five seconds of game time in";
}

TEST_F(CrossPromoRun, AnAppTheServiceDoesNotKnowIsLoggedAsNotFound) {
    ReferenceService service(dir);
    ASSERT_TRUE(service.up());
    std::ofstream(dir / "config.json") << R"({"appId": "nobody", "adServiceBaseUrl": ")" << service.url() << R"("})";
    ASSERT_EQ(run("--headless --frames 2 --scene Home --data-dir " + (dir / "data").string() + " --config " +
                  (dir / "config.json").string() + " --log " + (dir / "log").string()), 0);
    const std::string log = readAll(dir / "log");
    EXPECT_NE(log.find("Error while downloading ads = 404 Not Found\nWill try again to download ads in 10 mins\n"),
              std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir / "data" / "Ads.zip"));
}

// The same script, seed, start time and server answer: the same log, dump and standard output,
// byte for byte, however slow the network is.
TEST_F(CrossPromoRun, TwoRunsWithANetworkAreTheSameByteForByte) {
    std::vector<ZipEntry> demo;
    for (const auto& file : fs::directory_iterator(fs::path(SKYPOP_ASSET_DIR) / "../tools/ad-service/catalogues/skypop"))
        demo.push_back({file.path().filename().string(), readAll(file.path())});
    std::sort(demo.begin(), demo.end(), [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
    makeZip(dir / "demo.zip", demo);
    TestHttpServer slow;  // answers later than a headless run takes to play seven seconds
    slow.answer(200, readAll(dir / "demo.zip"));
    slow.setMode(TestHttpServer::Mode::Slow);
    write("play.txt", inDir("0.05 dump-state DIR/early.json\n3 tap-object ZebThumbAd\n6 dump-state DIR/late.json\n"));
    std::vector<std::string> seen;
    for (const char* copy : {"one", "two"}) {
        ASSERT_EQ(run("--headless --seconds 7 --seed 7 --clock 2026-12-24T09:30:00 --data-dir " + (dir / copy).string() +
                      " --ad-service " + slow.baseUrl() + " --script " + (dir / "play.txt").string() + " --log " +
                      (dir / "log").string()), 0) << err();
        seen.push_back(readAll(dir / "log") + "\n--\n" + readAll(dir / "early.json") + "\n--\n" +
                       readAll(dir / "late.json") + "\n--\n" + readAll(dir / "out"));
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_NE(seen[0].find("\"ZebAds.LastCheckTime\": \""), std::string::npos) << "the catalogue came in both runs";
    EXPECT_NE(seen[0].find("\"ZebAdsConfirm\""), std::string::npos) << "a thumbnail was there to tap";
}

// --clock is the run's date from the first frame on: the title's daily check and the analytics
// file read it as the stored times do.
TEST_F(CrossPromoRun, TheClockGovernsTheFirstChecksDateAndTheAnalyticsTimes) {
    std::vector<ZipEntry> demo;
    for (const auto& file : fs::directory_iterator(fs::path(SKYPOP_ASSET_DIR) / "../tools/ad-service/catalogues/skypop"))
        demo.push_back({file.path().filename().string(), readAll(file.path())});
    makeZip(dir / "demo.zip", demo);
    TestHttpServer server;
    server.answer(200, readAll(dir / "demo.zip"));
    const std::string common = " --ad-service " + server.baseUrl() + " --data-dir " + (dir / "data").string();
    ASSERT_EQ(run("--headless --seconds 1 --clock 2024-05-01T10:00:00" + common), 0) << err();
    ASSERT_EQ(server.requests().size(), 1u);
    ASSERT_EQ(run("--headless --seconds 1 --scene Home --clock 2024-05-01T10:30:00" + common), 0) << err();
    EXPECT_EQ(server.requests().size(), 1u) << "half an hour after the last download: no other";

    write("s.txt", "0.3 tap-object StartButton\n0.6 tap-object ChallengeButton\n");
    std::vector<std::string> analytics;
    for (const char* copy : {"one", "two"}) {
        ASSERT_EQ(run("--headless --seconds 1 --clock 2024-05-01T10:30:00 --ad-service " + server.baseUrl() + " --script " +
                      (dir / "s.txt").string() + " --data-dir " + (dir / copy).string()), 0) << err();
        analytics.push_back(readAll(dir / copy / "analytics.jsonl"));
    }
    EXPECT_EQ(analytics[0], analytics[1]);
    EXPECT_NE(analytics[0].find("\"time\":\"2024-05-01T10:30:00.000"), std::string::npos) << analytics[0];
}

// A window's pace, kept for the tests that need to see a transfer in flight over many frames.
TEST_F(CrossPromoRun, ALiveNetworkRunLeavesASlowTransferInFlight) {
    TestHttpServer slow;
    slow.setMode(TestHttpServer::Mode::Stall);
    ASSERT_EQ(run("--headless --frames 30 --live-network --data-dir " + (dir / "data").string() + " --ad-service " +
                  slow.baseUrl() + " --log " + (dir / "log").string()), 0) << err();
    EXPECT_EQ(readAll(dir / "log").find("Error while downloading"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "data" / "Ads.zip"));
    EXPECT_EQ(slow.requests().size(), 1u);
}

// ---- a copy killed in the middle of an install -------------------------------------------------

// Where in an install the program is, from what its data folder holds.
enum class Stage { Unpacking, SwitchBegun, MidSwitch, Cleaning };

// Built a piece at a time: GCC 12 warns falsely of overlapping copies in "p" + ... + ".png".
std::string numbered(const std::string& prefix, int i) {
    std::string name = prefix;
    name += std::to_string(i);
    name += ".png";
    return name;
}

std::string stageName(Stage s) {
    switch (s) {
        case Stage::Unpacking: return "Unpacking";
        case Stage::SwitchBegun: return "SwitchBegun";
        case Stage::MidSwitch: return "MidSwitch";
        case Stage::Cleaning: return "Cleaning";
    }
    return "";
}

class KilledInstall : public CrossPromoRun, public ::testing::WithParamInterface<Stage> {
protected:
    // A catalogue of many small files, so that each stage spans several frames: Ads.json names
    // its app, shared pictures change, and each set has files the other lacks.
    static std::vector<ZipEntry> catalogue(const std::string& app, const std::string& only, int onlyCount) {
        std::vector<ZipEntry> entries{{"Ads.json", R"([{"AdvertType": 1, "AppName": ")" + app + R"(", "Image": "p0.png"}])"}};
        for (int i = 0; i < 180; ++i) entries.push_back({numbered("p", i), app});
        for (int i = 0; i < onlyCount; ++i) entries.push_back({numbered(only + "/", i), app});
        return entries;
    }
    std::string zip(const std::vector<ZipEntry>& entries) {
        makeZip(dir / "made.zip", entries);
        return readAll(dir / "made.zip");
    }
    // Long enough for a whole install.
    // The first scene's update check reads the real clock; the download's check time is stored
    // on the run's clock when one is given.
    int runWith(const std::string& url, const std::string& clock = "") {
        return run("--headless --frames 100 --scene Home --data-dir " + data().string() + " --ad-service " + url +
                   (clock.empty() ? "" : " --clock " + clock) + " --log " + (dir / "log").string());
    }
    pid_t start(const std::string& url) {
        const std::string cmd = "exec env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(SKYPOP_BINARY) +
                                " --headless --frames 2000 --scene Home --data-dir " + data().string() + " --ad-service " +
                                url + " >/dev/null 2>&1";
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }
    fs::path data() const { return dir / "data"; }
    // The working folders there now, and how many files the backup holds.
    bool reached(Stage stage) {
        bool staging = false, backup = false;
        size_t asideFiles = 0, staged = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(data(), ec)) {
            const std::string name = e.path().filename().string();
            if (name.starts_with("Ads.staging.")) {
                staging = true;
                for (auto it = fs::recursive_directory_iterator(e.path(), ec); it != fs::recursive_directory_iterator(); it.increment(ec))
                    ++staged;
            }
            if (name.starts_with("Ads.old.")) {
                backup = true;
                for (auto it = fs::recursive_directory_iterator(e.path(), ec); it != fs::recursive_directory_iterator(); it.increment(ec))
                    ++asideFiles;
            }
        }
        switch (stage) {
            case Stage::Unpacking: return staging && !backup && staged > 40;
            case Stage::SwitchBegun: return backup;
            case Stage::MidSwitch: return backup && staging && asideFiles > 100;
            case Stage::Cleaning: return backup && !staging;
        }
        return false;
    }
};

TEST_P(KilledInstall, TheNextStartHasOneWholeCatalogueAndNoWorkingFolders) {
    TestHttpServer server;
    server.answer(200, zip(catalogue("Old", "oldonly", 30)));
    // Installed a week ago, so the next start asks again.
    ASSERT_EQ(runWith(server.baseUrl(), "2026-12-24T09:30:00"), 0) << err();
    ASSERT_EQ(readAll(data() / "p1.png"), "Old");

    // A new catalogue, and the program killed once the stage is seen.
    server.answer(200, zip(catalogue("New", "newonly", 60)));
    bool hit = false;
    for (int attempt = 0; attempt < 5 && !hit; ++attempt) {
        const pid_t pid = start(server.baseUrl());
        ASSERT_GT(pid, 0);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (reached(GetParam())) {
                kill(pid, SIGKILL);
                hit = true;
            }
        }
        if (!hit) {
            // It finished first: start again from the old catalogue.
            fs::remove_all(data());
            server.answer(200, zip(catalogue("Old", "oldonly", 30)));
            ASSERT_EQ(runWith(server.baseUrl(), "2026-12-24T09:30:00"), 0) << err();
            server.answer(200, zip(catalogue("New", "newonly", 60)));
        }
    }
    ASSERT_TRUE(hit) << "the stage was never seen";
    // A loaded machine may let the copy run on past the stage before the kill lands: an unpack
    // that got as far as recording its set is whole, and the next start finishes it.
    bool recorded = false;
    for (const auto& e : fs::directory_iterator(data()))
        if (e.path().filename().string().starts_with("Ads.staging.") && fs::exists(e.path() / "Ads.files")) recorded = true;

    // The next start, against a service that has nothing.
    server.answer(404, "");
    ASSERT_EQ(runWith(server.baseUrl()), 0) << err();
    for (const auto& e : fs::directory_iterator(data())) {
        const std::string name = e.path().filename().string();
        EXPECT_FALSE(name.starts_with("Ads.staging") || name.starts_with("Ads.old") || name.ends_with(".part")) << name;
    }
    const std::string app = GetParam() == Stage::Unpacking && !recorded ? "Old" : "New";
    EXPECT_NE(readAll(data() / "Ads.json").find("\"" + app + "\""), std::string::npos) << readAll(data() / "Ads.json");
    for (int i = 0; i < 180; ++i) EXPECT_EQ(readAll(data() / numbered("p", i)), app) << i;
    EXPECT_EQ(fs::exists(data() / "oldonly"), app == "Old");
    EXPECT_EQ(fs::exists(data() / "newonly"), app == "New");
    if (app == "New") {
        for (int i = 0; i < 60; ++i) EXPECT_EQ(readAll(data() / numbered("newonly/", i)), "New") << i;
        EXPECT_EQ(readAll(dir / "log").find("Error while downloading"), std::string::npos) << "the catalogue is in: no need to ask";
    } else {
        EXPECT_NE(readAll(dir / "log").find("Error while downloading ads = 404 Not Found"), std::string::npos)
            << "an unpack cut short is asked for again";
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, KilledInstall,
                         ::testing::Values(Stage::Unpacking, Stage::SwitchBegun, Stage::MidSwitch, Stage::Cleaning),
                         [](const auto& p) { return stageName(p.param); });

TEST_F(CrossPromoRun, AClockThatIsNoDateIsRefused) {
    for (const char* bad : {"2026-02-30T10:00:00", "2026-12-24 10:00:00", "tomorrow"}) {
        EXPECT_EQ(run(std::string("--headless --frames 1 --clock '") + bad + "' --data-dir " + (dir / "d").string()), 2);
        EXPECT_NE(err().find("--clock"), std::string::npos) << bad;
        EXPECT_FALSE(fs::exists(dir / "d"));
    }
}

}  // namespace
}  // namespace sky::test

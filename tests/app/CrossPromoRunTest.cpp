// The program with its ad service: the option, and a real run against the reference service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>

#include "support/ProgramRun.h"
#include "support/PythonServer.h"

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
    // A headless run never waits for the network: a few quick runs at most, until one outlasts
    // the download. Each finds the catalogue due, since only a completed one stores its time.
    for (int attempt = 0; attempt < 5 && !fs::exists(dir / "data" / "Ads.json"); ++attempt)
        ASSERT_EQ(run("--headless --seconds 60 --scene Home --data-dir " + data + " --ad-service " + service.url()), 0);
    ASSERT_TRUE(fs::exists(dir / "data" / "Ads.json"));
    EXPECT_NE(readAll(dir / "out").find("Ads.json\n"), std::string::npos) << "entry names on standard output";
    EXPECT_TRUE(fs::exists(dir / "data" / "kite_day_thumb.png"));

    // The next start is within a day: no download, the ads from the data folder, tapped.
    std::ofstream(dir / "play.txt") << "1 tap-object ZebThumbAd\n2 tap-object DownloadButton\n"
                                       "8 dump-state " + (dir / "state.json").string() + "\n";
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
    std::string log;
    for (int attempt = 0; attempt < 5 && log.find("Error while downloading") == std::string::npos; ++attempt) {
        ASSERT_EQ(run("--headless --seconds 60 --scene Home --data-dir " + (dir / "data").string() + " --config " +
                      (dir / "config.json").string() + " --log " + (dir / "log").string()), 0);
        log = readAll(dir / "log");
    }
    EXPECT_NE(log.find("Error while downloading ads = 404 Not Found\nWill try again to download ads in 10 mins\n"),
              std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir / "data" / "Ads.zip"));
}

}  // namespace
}  // namespace sky::test

// The network ads in the built program: the start rule across two runs on one data folder,
// and the configuration keys that drive the network and its requests.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <tuple>

#include "app/CommandLine.h"
#include "app/Config.h"
#include "support/CaseName.h"
#include "support/ProgramRun.h"

namespace sky::test {
namespace {

using NetworkAdsProgram = ProgramRun;

// Balloons come in above the banner: a long Easy game of taps aimed at balloons pops many and
// never once reaches the ad (before, one in twenty such taps did), on both shapes of screen.
TEST_F(NetworkAdsProgram, NoTapAimedAtABalloonLandsOnTheBanner) {
    // The loop adds a tap every quarter second from 2.0 s (8 / 4) to 299.75 s (1199 / 4). In each
    // round of eight, remainder 1 resumes, remainder 2 closes an interstitial and the other six
    // aim at balloons: quarter 9 resumes at 2.25 s, quarter 10 closes at 2.5 s.
    std::string taps = "0.3 tap-object StartButton\n0.6 tap-object EasyButton\n1.5 tap 0.5 0.5\n";
    // A balloon behind the pause button in a corner takes the tap to the button, as it always
    // did: the game is resumed (and an interstitial closed) to play on.
    for (int quarter = 8; quarter < 4 * 300; ++quarter)
        taps += std::to_string(quarter / 4.0) + (quarter % 8 == 1 ? " tap-object ResumeButton\n" : quarter % 8 == 2 ? " tap-object CloseInterstitialButton\n" : " tap-tag balloon\n");
    auto script = write("s.txt", taps);
    // Each shape gets its own data folder, so the second run does not start from what the first
    // one stored. The log and the dump are shared, and so must be read before the next round
    // overwrites them.
    for (const char* size : {"540x960", "960x540"}) {
        ASSERT_EQ(run(std::string("--headless --seconds 300 --fps 30 --size ") + size + " --script " + script.string() +
                      " --data-dir " + (dir / size).string() + " --log " + (dir / "log").string() + " --dump-state " +
                      (dir / "s.json").string()), 0) << err();
        const std::string log = readAll(dir / "log");
        // Without a banner on screen the next check would pass and prove nothing.
        EXPECT_NE(log.find("HandleAdLoaded event received.\n"), std::string::npos) << "the banner was up";
        // A tap on the banner logs this line, so its absence shows that none of the taps got
        // there.
        EXPECT_EQ(log.find("HandleAdLeftApplication"), std::string::npos) << size;
        // The score shows that the taps did pop balloons, and that the game was not left standing
        // on the pause overlay.
        EXPECT_GT(nlohmann::json::parse(readAll(dir / "s.json"))["game"]["score"], 2000) << size;
    }
}

// Follows msLoad across runs on one data folder. The first run quits and leaves it at 1; the next
// start finds that, requests an interstitial and sets it to 0; quitting puts it back to 1.
TEST_F(NetworkAdsProgram, TheFirstStartAfterAQuitShowsOneInterstitial) {
    // With a delay of 0.1 s an ad can load, open and be closed within a run of one second.
    auto config = write("ads.json", R"({"bannerAdUnitId": "b", "interstitialAdUnitId": "i", "adNetworkDelaySeconds": 0.1})");
    const std::string common = "--headless --scene Main --config " + config.string();
    const std::string data = " --data-dir " + (dir / "data").string();
    ASSERT_EQ(run(common + data + " --seconds 1 --log " + (dir / "l1").string()), 0) << err();
    const std::string first = readAll(dir / "l1");
    // Shows that the network did answer in this run, so the lack of interstitial lines below means
    // that none was requested.
    EXPECT_NE(first.find("HandleAdLoaded event received.\n"), std::string::npos) << first;
    EXPECT_EQ(first.find("HandleInterstitial"), std::string::npos) << "the very first run requests none";

    // The same second run on a copy of the folder: ad events keep step with the frames.
    std::filesystem::copy(dir / "data", dir / "copy", std::filesystem::copy_options::recursive);
    // The dump at 0.5 s comes while the ad is up, well after its 0.1 s load, and the tap that
    // closes it follows at 0.6 s.
    auto script = write("s.txt", "0.5 dump-state " + (dir / "mid.json").string() + "\n0.6 tap-object CloseInterstitialButton\n");
    const std::string second = " --seconds 1 --script " + script.string() + " --dump-state " + (dir / "end.json").string();
    ASSERT_EQ(run(common + data + second + " --log " + (dir / "l2").string()), 0) << err();
    // The third run writes to the same end.json, so the second run's dump has to be read before it
    // starts.
    const std::string end = readAll(dir / "end.json");
    // The folder was copied before the second run changed it, so this run begins from the same
    // stored values.
    ASSERT_EQ(run(common + second + " --log " + (dir / "l3").string() + " --data-dir " + (dir / "copy").string()), 0);
    EXPECT_EQ(readAll(dir / "l3"), readAll(dir / "l2"));
    EXPECT_EQ(readAll(dir / "end.json"), end);
    const std::string log = readAll(dir / "l2");
    const size_t loaded = log.find("HandleInterstitialLoaded event received.\n");
    const size_t opened = log.find("HandleInterstitialOpened event received\n");
    const size_t closed = log.find("HandleInterstitialClosed event received\n");
    ASSERT_NE(loaded, std::string::npos) << log;
    EXPECT_LT(loaded, opened);
    EXPECT_NE(closed, std::string::npos) << "closed by its object's name";
    // npos is the largest size_t, so a log without the opened line would pass the loaded check
    // above; it fails here, where closed is known to have been found.
    EXPECT_LT(opened, closed);
    const std::string mid = readAll(dir / "mid.json");
    // The request has used up the mark by the middle of the run, so a start without a quit before
    // it would not find it again.
    EXPECT_NE(mid.find("\"msLoad\": 0"), std::string::npos) << mid;
    EXPECT_NE(mid.find("\"CloseInterstitialButton\""), std::string::npos);
    EXPECT_NE(end.find("\"msLoad\": 1"), std::string::npos) << "this run's quit is kept too";
}

// One configuration that must be refused: a label for the test's name, the whole file's text, and
// the key that the error has to name.
struct BadKey {
    const char* name;
    const char* json;
    const char* key;
};

// Takes write() and the temporary folder from the program fixture, and GetParam() from gtest.
class NetworkAdsConfigKey : public NetworkAdsProgram, public ::testing::WithParamInterface<BadKey> {};

TEST_P(NetworkAdsConfigKey, AValueOfTheWrongShapeIsAUsageErrorNamingTheKey) {
    auto file = write("bad.json", GetParam().json);
    try {
        loadConfig(file);
        // FAIL records the failure and returns from the test; it is reached only when loadConfig
        // threw nothing.
        FAIL() << "accepted " << GetParam().json;
    } catch (const UsageError& e) {
        // The key is looked for with its quotes, so a longer key that merely contains it does not
        // count.
        EXPECT_NE(std::string(e.what()).find(std::string("'") + GetParam().key + "'"), std::string::npos) << e.what();
    }
}

// Several dates have the right form but do not exist: 1900 divides by 100 and not by 400, so it
// had no 29 February. "+985-01-01" is as long as a proper date, so a check of length alone would
// let it through. The script address with alert(1) needs the j delimiter, because its )" would end
// a plain raw string early. In the markup cases the backslash reaches the JSON parser, which turns
// \" into a quote inside the value.
INSTANTIATE_TEST_SUITE_P(
    Values, NetworkAdsConfigKey,
    ::testing::Values(BadKey{"negativeDelay", R"({"adNetworkDelaySeconds": -1})", "adNetworkDelaySeconds"},
                      BadKey{"fillAsText", R"({"adNetworkFill": "yes"})", "adNetworkFill"},
                      BadKey{"unknownGender", R"({"adRequestGender": "robot"})", "adRequestGender"},
                      BadKey{"thirteenthMonth", R"({"adRequestBirthday": "1985-13-01"})", "adRequestBirthday"},
                      BadKey{"thirtyFirstOfFebruary", R"({"adRequestBirthday": "2024-02-31"})", "adRequestBirthday"},
                      BadKey{"leapDayOfACommonYear", R"({"adRequestBirthday": "1900-02-29"})", "adRequestBirthday"},
                      BadKey{"thirtyFirstOfApril", R"({"adRequestBirthday": "1985-04-31"})", "adRequestBirthday"},
                      BadKey{"signedYear", R"({"adRequestBirthday": "+985-01-01"})", "adRequestBirthday"},
                      BadKey{"numberInDevices", R"({"adRequestTestDevices": ["A", 2]})", "adRequestTestDevices"},
                      BadKey{"extraNotText", R"({"adRequestExtras": {"color_bg": 9}})", "adRequestExtras"},
                      // The web network's values go into the page: only their own few characters.
                      BadKey{"clientWithoutPrefix", R"({"webAdClient": "1234567890"})", "webAdClient"},
                      BadKey{"clientWithMarkup", R"({"webAdClient": "ca-pub-1\"><script>"})", "webAdClient"},
                      BadKey{"scriptNotWeb", R"j({"webAdScript": "javascript:alert(1)"})j", "webAdScript"},
                      BadKey{"scriptWithQuote", R"({"webAdScript": "https://a.example/x.js\"onload=\"x"})", "webAdScript"},
                      BadKey{"slotNotDigits", R"({"webBannerAdSlot": "12ab"})", "webBannerAdSlot"},
                      BadKey{"hintInWords", R"({"webAdFrequencyHint": "two minutes"})", "webAdFrequencyHint"},
                      BadKey{"testAsText", R"({"webAdTest": "on"})", "webAdTest"}),
    CaseName{});

TEST_F(NetworkAdsProgram, AChildrensGameSettingTurnsTargetingOff) {
    // What the README tells a publisher of a children's game to write; null leaves any option off.
    auto file = write("kids.json", R"({"adRequestGender": null, "adRequestBirthday": null,
                                       "adRequestChildDirectedTreatment": true, "adRequestKeywords": [],
                                       "adRequestTestDevices": null, "adRequestExtras": null})");
    // Taken by value, as the Config it comes from is a temporary.
    const AdTargeting c = loadConfig(file).adRequest;
    EXPECT_FALSE(c.gender);
    EXPECT_FALSE(c.birthday);
    EXPECT_EQ(c.childDirectedTreatment, true);
    EXPECT_TRUE(c.keywords.empty());
    EXPECT_TRUE(c.testDevices.empty());
    EXPECT_TRUE(c.extras.empty());
    // The file above gives the keywords as an empty list; null has to come to the same.
    EXPECT_TRUE(loadConfig(write("k.json", R"({"adRequestKeywords": null})")).adRequest.keywords.empty());
}

TEST_F(NetworkAdsProgram, TheShippedGameIsForChildrenAndLoadsNoWebNetwork) {
    const Config shipped = loadConfig(SKYPOP_ASSET_DIR "/skypop.json");
    EXPECT_FALSE(shipped.adRequest.gender);
    EXPECT_FALSE(shipped.adRequest.birthday);
    EXPECT_EQ(shipped.adRequest.childDirectedTreatment, true);
    EXPECT_EQ(shipped.webAds.client, "") << "the simulation stays";
    // Asked of webAdsOptions() and not of webAds, so that the child-directed setting is seen to
    // reach the options for the web network as well.
    EXPECT_TRUE(shipped.webAdsOptions().childDirected);
    // Leaves out webAdScript on purpose, so that the default address is tested next to four values
    // that are given.
    const WebAdsOptions web = loadConfig(write("w.json", R"({"webAdClient": "ca-pub-0123456789", "webBannerAdSlot": "42",
                                                              "webAdFrequencyHint": "60s", "webAdTest": true})")).webAds;
    EXPECT_EQ(web.client, "ca-pub-0123456789");
    EXPECT_EQ(web.script, kAdSenseScript) << "the network's own address unless told";
    EXPECT_EQ(web.bannerSlot, "42");
    EXPECT_EQ(web.frequencyHint, "60s");
    EXPECT_TRUE(web.test);
}

TEST_F(NetworkAdsProgram, RealDatesAreTakenAsBirthdays) {
    struct Case {
        const char* text;
        int year, month, day;
    };
    // The accepted side of the calendar rule: 2024 divides by 4, and 2000 by 400, so both have a
    // 29 February where 1900 has none. The last case takes the highest month with its highest day.
    for (const Case& c : {Case{"2024-02-29", 2024, 2, 29}, Case{"2000-02-29", 2000, 2, 29}, Case{"1985-12-31", 1985, 12, 31}}) {
        const auto b = loadConfig(write("b.json", std::string(R"({"adRequestBirthday": ")") + c.text + R"("})")).adRequest.birthday;
        // Has to stop the test here, since the next line reads through b.
        ASSERT_TRUE(b) << c.text;
        EXPECT_EQ(std::tuple(b->year, b->month, b->day), std::tuple(c.year, c.month, c.day)) << c.text;
    }
}

}  // namespace
}  // namespace sky::test

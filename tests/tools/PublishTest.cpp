// The publisher's side of the catalogue: catalogue_check holds an archive to what the game
// takes, and publish.py builds the archives reproducibly and writes none the game would refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "app/Config.h"
#include "support/PictureBytes.h"
#include "support/ReadAll.h"
#include "support/TestEngine.h"
#include "support/ZipMaker.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;

// Two ads that differ in every form the catalogue allows here: AdvertType as a number and as a
// string, Image as a bare file name and as a full address. The Good case ships moon.png beside
// kite.png, and PictureMissing expects a complaint about moon.png, so the address stands for a
// file of that name in the archive.
const std::string kAds = R"([{"AdvertType": 1, "AppName": "Kite", "AppUrl": "https://a.example/kite", "Image": "kite.png"},
                            {"AdvertType": "2", "AppName": "Moon", "AppUrl": "https://a.example/moon",
                             "Image": "https://cdn.example/art/moon.png"}])";

class Publish : public ::testing::Test {
protected:
    Publish() : dir(makeTempDir()) {}
    ~Publish() override {
        // The error_code overload reports a failed removal instead of throwing, since an exception
        // leaving a destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Exit status of the command; its standard error in dir/err.
    int run(const std::string& command) {
        // The shell applies these redirections to the last command of the string, and dir/err is
        // truncated on each run, so err() speaks of the latest run only.
        const int status = std::system((command + " >/dev/null 2>" + (dir / "err").string()).c_str());
        // A shell that was killed has no exit status; -1 matches none of the 0, 1 and 2 the tests
        // expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err() const { return readAll(dir / "err"); }
    void writeCatalogue(const fs::path& folder, const std::vector<ZipEntry>& files) {
        fs::create_directories(folder);
        // Each stream is a temporary, closed at the end of its statement, so the bytes are on disk
        // before a command reads them. Only the folder itself is created, so a file in a subfolder
        // needs a call of its own.
        for (const auto& f : files) std::ofstream(folder / f.name, std::ios::binary) << f.data;
    }
    int publish(const fs::path& catalogues, const fs::path& out) {
        return run("python3 " SKYPOP_SOURCE_DIR "/tools/ad-service/publish.py --check " SKYPOP_CATALOGUE_CHECK
                   " --catalogues " + catalogues.string() + " --out " + out.string());
    }
    fs::path dir;
};

// One case of the table below. The name becomes part of the test's name, so it must be unique and
// made of letters and digits. What the check says is matched as a substring of its standard error.
struct Archive {
    const char* name;
    std::vector<ZipEntry> entries;
    const char* says;  // empty: the game takes it
    uint32_t declaredSize = 0;  // set: the archive's one entry claims this size
};

class CatalogueCheck : public Publish, public ::testing::WithParamInterface<Archive> {};

TEST_P(CatalogueCheck, SaysWhatTheGameWouldSay) {
    const Archive& a = GetParam();
    makeZip(dir / "c.zip", a.entries);
    // The archive is first written with its true size and then altered, so this has to follow
    // makeZip.
    if (a.declaredSize) declareSize(dir / "c.zip", a.declaredSize);
    const int status = run(SKYPOP_CATALOGUE_CHECK " " + (dir / "c.zip").string());
    if (std::string(a.says).empty()) {
        EXPECT_EQ(status, 0) << err();
        return;
    }
    // Exactly 1, because 2 would mean that the command line was wrong and the archive was never
    // looked at.
    EXPECT_EQ(status, 1);
    EXPECT_NE(err().find(a.says), std::string::npos) << err();
}

const std::string kKite = pngOfZeros(64, 32), kMoon = pngOfZeros(96, 160);

// Ads.json with one thumbnail ad of these fields.
std::string oneAd(const std::string& fields) { return R"([{"AdvertType": 1, )" + fields + "}]"; }

// Ads.json and the pictures 0.png to 255.png make 257 entries, one over the limit.
std::vector<ZipEntry> manyEntries() {
    std::vector<ZipEntry> v{{"Ads.json", "[]"}};
    for (int i = 0; i < 256; ++i) v.push_back({std::to_string(i) + ".png", kKite});
    return v;
}

// Sizes are picked to cross one limit each: 300 * 1024 spaces and two brackets are 307202 bytes
// against 262144, and 4 << 20 zeros inflate to 4194304 bytes where 1000 are declared. That last
// case needs no Ads.json, as inflating comes before the list is read. Forty bytes of a PNG hold
// its signature and header (33 bytes) but no whole chunk after them. The j delimiter of the raw
// strings matters for alert(1), whose bracket and quote would end a plain one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogueCheck,
    ::testing::Values(
        Archive{"Good", {{"Ads.json", kAds}, {"kite.png", kKite}, {"moon.png", kMoon}}, ""},
        Archive{"NoAdsJson", {{"kite.png", kKite}}, "has no Ads.json"},
        Archive{"AdsJsonNotAList", {{"Ads.json", R"({"AdvertType": 1})"}}, "it is not a list"},
        Archive{"AdsJsonTooBig", {{"Ads.json", "[" + std::string(300 * 1024, ' ') + "]"}}, "more than the 262144"},
        Archive{"TooManyEntries", manyEntries(), "257 entries, more than the 256"},
        Archive{"InflatesPastItsSize", {{"kite.png", std::string(4 << 20, '\0')}}, "bytes it declares", 1000},
        Archive{"ReservedName", {{"Ads.json", "[]"}, {"settings.db", "x"}}, "passes over the entry settings.db"},
        Archive{"PictureMissing", {{"Ads.json", kAds}, {"kite.png", kKite}}, "moon.png"},
        Archive{"PictureTooLarge", {{"Ads.json", kAds}, {"kite.png", pngHeaderOnly(5000, 20)}, {"moon.png", kMoon}},
                "5000x20 pixels, over the 3840x2160"},
        Archive{"PictureBroken", {{"Ads.json", kAds}, {"kite.png", kKite.substr(0, 40)}, {"moon.png", kMoon}},
                "kite.png can't be decoded"},
        Archive{"PictureInAFolder", {{"Ads.json", oneAd(R"j("AppName": "Kite", "AppUrl": "https://a.example/k", "Image": "pics/kite.png")j")},
                                     {"pics/kite.png", kKite}},
                "the entry pics/kite.png is in a folder"},
        Archive{"AppUrlOfAScript", {{"Ads.json", oneAd(R"j("AppName": "Kite", "AppUrl": "javascript:alert(1)", "Image": "kite.png")j")},
                                    {"kite.png", kKite}},
                "the ad \"Kite\": 'AppUrl' is not an http or https address ('javascript:alert(1)')"},
        Archive{"AppUrlEmpty", {{"Ads.json", oneAd(R"j("AppName": "Kite", "AppUrl": "", "Image": "kite.png")j")}, {"kite.png", kKite}},
                "the ad \"Kite\": 'AppUrl' is not an http or https address ('')"},
        Archive{"AppUrlMissing", {{"Ads.json", oneAd(R"j("AppName": "Kite", "Image": "kite.png")j")}, {"kite.png", kKite}},
                "the ad \"Kite\": 'AppUrl'"},
        Archive{"AppNameMissing", {{"Ads.json", oneAd(R"j("AppUrl": "https://a.example/k", "Image": "kite.png")j")}, {"kite.png", kKite}},
                "the ad with the picture kite.png: 'AppName' is missing or empty"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Publish, TheCheckSaysHowItIsUsedAndNamesTheArchiveItWasToldTo) {
    // The parentheses keep the inner redirection apart from the one run() appends. Without them
    // the later >/dev/null would win and the help file would stay empty.
    EXPECT_EQ(run("(" SKYPOP_CATALOGUE_CHECK " --help >" + (dir / "help").string() + ")"), 0);
    EXPECT_NE(readAll(dir / "help").find("usage: catalogue_check [--as NAME] ARCHIVE.zip"), std::string::npos);
    EXPECT_EQ(run(SKYPOP_CATALOGUE_CHECK), 2);
    EXPECT_NE(err().find("usage: "), std::string::npos);
    // An archive without Ads.json is sure to be refused, which gives a message to look for the
    // name in.
    makeZip(dir / "copy.part", {{"kite.png", kKite}});
    EXPECT_EQ(run(SKYPOP_CATALOGUE_CHECK " --as out/kite.zip " + (dir / "copy.part").string()), 1);
    // rfind with position 0 can match only at the start, so the message has to begin with the name
    // given by --as.
    EXPECT_EQ(err().rfind("out/kite.zip: ", 0), 0u) << err();
    EXPECT_EQ(err().find("copy.part"), std::string::npos) << err();
}

// One table of ids for the game's configuration, publish.py and (in nginx_test.sh) the nginx
// configuration: an id the game asks for is one a publisher can publish and a server answers.
TEST_F(Publish, TheGameAndPublishTakeTheSameAppIds) {
    std::ifstream table(SKYPOP_SOURCE_DIR "/tests/tools/app_ids.txt");
    int rows = 0;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        // A row is yes or another word, a tab, then the id, which runs to the end of the line.
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_EQ(isAppId(line.substr(tab + 1)), line.substr(0, tab) == "yes") << line;
        ++rows;
    }
    // If the table could not be opened, the loop would run no rows and pass; this count catches
    // that.
    EXPECT_GT(rows, 10);
    // The script reports a disagreement on standard error but still exits with 0. The exit status
    // checked below shows only that it ran through; the empty err() shows that the two sides
    // agree.
    const std::string python = "import sys; sys.path.insert(0, '" SKYPOP_SOURCE_DIR "/tools/ad-service'); import publish\n"
                               "for line in open(sys.argv[1], encoding='utf-8'):\n"
                               "    if line.startswith('#') or not line.strip(): continue\n"
                               "    want, _, app_id = line.rstrip('\\n').partition('\\t')\n"
                               "    if bool(publish.APP_ID.match(app_id)) != (want == 'yes'): print('publish.py differs on', repr(app_id), file=sys.stderr)\n";
    std::ofstream(dir / "ids.py") << python;
    EXPECT_EQ(run("python3 " + (dir / "ids.py").string() + " " SKYPOP_SOURCE_DIR "/tests/tools/app_ids.txt"), 0) << err();
    EXPECT_EQ(err(), "");
    // The nginx configuration holds the same pattern, word for word.
    std::string rule = readAll(SKYPOP_SOURCE_DIR "/packaging/app-id.regex");
    // The newline ending the file is no part of the pattern and would spoil the literal search in
    // the configuration.
    rule.erase(rule.find_last_not_of("\n") + 1);
    EXPECT_NE(readAll(SKYPOP_SOURCE_DIR "/packaging/nginx/skypop.conf").find("(?<skypop_app_id>" + rule + ")$"), std::string::npos);
}

TEST_F(Publish, AFolderInACatalogueIsRefusedNamingIt) {
    writeCatalogue(dir / "in" / "kite-app", {{"Ads.json", kAds}, {"kite.png", kKite}, {"moon.png", kMoon}});
    writeCatalogue(dir / "in" / "kite-app" / "pics", {{"sun.png", kKite}});
    // The status is 1 as soon as one catalogue is refused, even if others are published.
    EXPECT_EQ(publish(dir / "in", dir / "out"), 1);
    EXPECT_NE(err().find("refused kite-app: pics/sun.png is in a folder"), std::string::npos) << err();
    EXPECT_FALSE(fs::exists(dir / "out" / "kite-app.zip"));
}

TEST_F(Publish, TheSameFoldersGiveTheSameBytesAndARefusedOneIsNotWritten) {
    writeCatalogue(dir / "in" / "kite-app", {{"Ads.json", kAds}, {"kite.png", kKite}, {"moon.png", kMoon}, {".hidden", "x"}});
    writeCatalogue(dir / "in" / "broken", {{"Ads.json", "{}"}});
    writeCatalogue(dir / "in" / "bad+id", {{"Ads.json", "[]"}});
    EXPECT_EQ(publish(dir / "in", dir / "one"), 1);
    // The path after the folder's name is the final archive's, as the check was told to call it.
    EXPECT_NE(err().find("refused broken: " + (dir / "one" / "broken.zip").string() + ": "), std::string::npos) << err();
    EXPECT_EQ(err().find(".part"), std::string::npos) << "the archive is named, not its working copy: " << err();
    EXPECT_NE(err().find("not a list"), std::string::npos) << err();
    EXPECT_NE(err().find("refused bad+id: not an app id"), std::string::npos) << err();
    EXPECT_FALSE(fs::exists(dir / "one" / "broken.zip"));
    EXPECT_FALSE(fs::exists(dir / "one" / "broken.zip.part"));

    // Times and permissions of the files are no part of the archive.
    fs::last_write_time(dir / "in" / "kite-app" / "kite.png", fs::file_time_type::clock::now() - std::chrono::hours(50));
    // The owner can still read the file, so only its mode differs between the two runs, not its
    // content.
    fs::permissions(dir / "in" / "kite-app" / "moon.png", fs::perms::owner_read);
    // Still 1, since broken and bad+id are in the folder as before.
    EXPECT_EQ(publish(dir / "in", dir / "two"), 1);
    const std::string one = readAll(dir / "one" / "kite-app.zip");
    // Two empty strings would compare equal, so the archive must have content before the
    // comparison means anything.
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one, readAll(dir / "two" / "kite-app.zip"));
    // A zip stores entry names uncompressed, so a search of the raw bytes finds any that is there.
    EXPECT_EQ(one.find(".hidden"), std::string::npos);
    // A zip's local file header has 30 fixed bytes before the name, so a name at offset 30 belongs
    // to the first entry.
    EXPECT_EQ(one.find("Ads.json"), 30u) << "Ads.json is the first entry";
    EXPECT_EQ(run(SKYPOP_CATALOGUE_CHECK " " + (dir / "one" / "kite-app.zip").string()), 0) << err();
}

}  // namespace
}  // namespace sky::test

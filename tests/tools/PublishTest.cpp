// The publisher's side of the catalogue: catalogue_check holds an archive to what the game
// takes, and publish.py builds the archives reproducibly and writes none the game would refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/PictureBytes.h"
#include "support/ReadAll.h"
#include "support/TestEngine.h"
#include "support/ZipMaker.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;

const std::string kAds = R"([{"AdvertType": 1, "AppName": "Kite", "AppUrl": "https://a.example/kite", "Image": "kite.png"},
                            {"AdvertType": "2", "AppName": "Moon", "AppUrl": "https://a.example/moon",
                             "Image": "https://cdn.example/art/moon.png"}])";

class Publish : public ::testing::Test {
protected:
    Publish() : dir(makeTempDir()) {}
    ~Publish() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Exit status of the command; its standard error in dir/err.
    int run(const std::string& command) {
        const int status = std::system((command + " >/dev/null 2>" + (dir / "err").string()).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err() const { return readAll(dir / "err"); }
    void writeCatalogue(const fs::path& folder, const std::vector<ZipEntry>& files) {
        fs::create_directories(folder);
        for (const auto& f : files) std::ofstream(folder / f.name, std::ios::binary) << f.data;
    }
    int publish(const fs::path& catalogues, const fs::path& out) {
        return run("python3 " SKYPOP_SOURCE_DIR "/tools/ad-service/publish.py --check " SKYPOP_CATALOGUE_CHECK
                   " --catalogues " + catalogues.string() + " --out " + out.string());
    }
    fs::path dir;
};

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
    if (a.declaredSize) declareSize(dir / "c.zip", a.declaredSize);
    const int status = run(SKYPOP_CATALOGUE_CHECK " " + (dir / "c.zip").string());
    if (std::string(a.says).empty()) {
        EXPECT_EQ(status, 0) << err();
        return;
    }
    EXPECT_EQ(status, 1);
    EXPECT_NE(err().find(a.says), std::string::npos) << err();
}

const std::string kKite = pngOfZeros(64, 32), kMoon = pngOfZeros(96, 160);

std::vector<ZipEntry> manyEntries() {
    std::vector<ZipEntry> v{{"Ads.json", "[]"}};
    for (int i = 0; i < 256; ++i) v.push_back({std::to_string(i) + ".png", kKite});
    return v;
}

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
                "kite.png can't be decoded"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Publish, TheSameFoldersGiveTheSameBytesAndARefusedOneIsNotWritten) {
    writeCatalogue(dir / "in" / "kite-app", {{"Ads.json", kAds}, {"kite.png", kKite}, {"moon.png", kMoon}, {".hidden", "x"}});
    writeCatalogue(dir / "in" / "broken", {{"Ads.json", "{}"}});
    writeCatalogue(dir / "in" / "bad~id", {{"Ads.json", "[]"}});
    EXPECT_EQ(publish(dir / "in", dir / "one"), 1);
    EXPECT_NE(err().find("refused broken: "), std::string::npos) << err();
    EXPECT_NE(err().find("not a list"), std::string::npos) << err();
    EXPECT_NE(err().find("refused bad~id: not an app id"), std::string::npos) << err();
    EXPECT_FALSE(fs::exists(dir / "one" / "broken.zip"));
    EXPECT_FALSE(fs::exists(dir / "one" / "broken.zip.part"));

    // Times and permissions of the files are no part of the archive.
    fs::last_write_time(dir / "in" / "kite-app" / "kite.png", fs::file_time_type::clock::now() - std::chrono::hours(50));
    fs::permissions(dir / "in" / "kite-app" / "moon.png", fs::perms::owner_read);
    EXPECT_EQ(publish(dir / "in", dir / "two"), 1);
    const std::string one = readAll(dir / "one" / "kite-app.zip");
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one, readAll(dir / "two" / "kite-app.zip"));
    EXPECT_EQ(one.find(".hidden"), std::string::npos);
    EXPECT_EQ(one.find("Ads.json"), 30u) << "Ads.json is the first entry";
    EXPECT_EQ(run(SKYPOP_CATALOGUE_CHECK " " + (dir / "one" / "kite-app.zip").string()), 0) << err();
}

}  // namespace
}  // namespace sky::test

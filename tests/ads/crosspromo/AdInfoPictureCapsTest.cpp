// A catalogue's picture over the caps is refused like any bad picture, before it is decoded,
// and a data folder holding one starts and runs as any other.
#include <gmock/gmock.h>

#include "ads/crosspromo/CrossPromoTest.h"
#include "support/PictureBytes.h"
#include "support/ProgramRun.h"

namespace sky::test {
namespace {

using ::testing::HasSubstr;

class AdPictureCaps : public CrossPromoTest {
protected:
    std::string refusal(const std::string& image) {
        std::ofstream(dir / "Ads.json") << catalogueJson({{1, "Huge", image, 64, 48}});
        auto ad = ZebAdsClient::GetThumbAd(*engine);
        try {
            ad->GetAdImage(*engine, 100);
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(ad->sprite.pixels) << "nothing is cached";
            return e.what();
        }
        return "decoded";
    }
};

TEST_F(AdPictureCaps, APictureTooLargeIsRefusedFromItsHeader) {
    std::ofstream(dir / "huge.png", std::ios::binary) << pngOfZeros(30000, 30000);
    std::ofstream(dir / "liar.png", std::ios::binary) << pngHeaderOnly(30000, 30000);
    std::ofstream(dir / "liar.jpg", std::ios::binary) << jpegClaiming(10000, 10000);
    EXPECT_EQ(refusal("huge.png"),
              "The ad image huge.png can't be decoded: the picture is 30000x30000 pixels, over the 3840x2160 cap");
    EXPECT_THAT(refusal("liar.png"), HasSubstr("30000x30000 pixels, over the 3840x2160 cap"));
    EXPECT_THAT(refusal("liar.jpg"), HasSubstr("10000x10000 pixels, over the 3840x2160 cap"));
}

TEST_F(AdPictureCaps, AFileTooLargeIsRefusedFromItsSizeBeforeItIsRead) {
    // 400 MB on paper, nothing on the disk: reading it would still fill the memory.
    std::ofstream(dir / "big.png", std::ios::binary) << pngHeaderOnly(64, 48);
    std::filesystem::resize_file(dir / "big.png", 400'000'000);
    EXPECT_EQ(refusal("big.png"),
              "The ad image big.png can't be decoded: the image file is 400000000 bytes, over the 8388608 byte cap");
    std::filesystem::create_directory(dir / "folder.png");
    EXPECT_EQ(refusal("folder.png"), "Can't read the ad image folder.png");
}

class AdPictureCapsRun : public ProgramRun {};

// Such a picture used to crash every start with this data folder, network or not.
TEST_F(AdPictureCapsRun, TheTitleScreenWithAHugePictureRunsAndLogsTheRefusal) {
    std::filesystem::create_directory(dir / "data");
    std::ofstream(dir / "data" / "huge.png", std::ios::binary) << pngOfZeros(30000, 30000);
    std::ofstream(dir / "data" / "Ads.json")
        << R"([{"AdvertType":1,"AppName":"Huge","AppUrl":"https://example.com/","Image":"huge.png"}])";
    write("config.json", R"({"adServiceBaseUrl": ""})");
    ASSERT_EQ(run(inDir("--headless --frames 30 --data-dir DIR/data --config DIR/config.json --log DIR/log")), 0) << err();
    EXPECT_THAT(readAll(dir / "log"),
                HasSubstr("The ad image huge.png can't be decoded: the picture is 30000x30000 pixels, over the 3840x2160 cap\n"));
}

}  // namespace
}  // namespace sky::test

// In a window a catalogue's picture is read and decoded on the loader's thread: the ad views
// show what they showed before until it is there, then take it, and a picture that fails
// is logged once, when it does.
#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <thread>

#include "ads/crosspromo/CrossPromoTest.h"
#include "ads/crosspromo/ZebFullScreenAd.h"
#include "ads/crosspromo/ZebThumbAd.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIImage.h"

namespace sky::test {
namespace {

using namespace std::chrono_literals;

// The SDL decoder behind a gate the test opens: until then every decode is under way.
class GatedDecoder : public SdlImageDecoder {
public:
    explicit GatedDecoder(std::shared_future<void> opened) : opened_(std::move(opened)) {}

protected:
    Picture decodeMeasured(std::span<const uint8_t> bytes, const PictureHeader& header) const override {
        // Bounded: a frame that waited for the decode fails the test instead of hanging it.
        if (opened_.wait_for(10s) != std::future_status::ready) throw DecodeError("the gate was never opened");
        return SdlImageDecoder::decodeMeasured(bytes, header);
    }

private:
    std::shared_future<void> opened_;
};

class AdPicturesOffTheFrame : public CrossPromoTest {
protected:
    AdPicturesOffTheFrame() {
        engine->setPictureLoading(PictureLoader::Pace::OnWorker);
        engine->setImageDecoder(std::make_unique<GatedDecoder>(gate.get_future().share()));
    }
    ~AdPicturesOffTheFrame() override {
        if (!opened) gate.set_value();
    }
    void open() {
        gate.set_value();
        opened = true;
    }
    // Frames on the wall clock until `done`, as a window would run them.
    template <class Done> bool framesUntil(Done done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            engine->frame(1.0 / 60);
            std::this_thread::sleep_for(2ms);
        }
        return done();
    }
    ObjectHandle thumb(size_t i) {
        std::vector<ObjectHandle> found;
        for (ObjectHandle h : engine->sceneObjects())
            if (engine->component<ZebThumbAd>(h)) found.push_back(h);
        return found.at(i);
    }
    std::promise<void> gate;
    bool opened = false;
};

TEST_F(AdPicturesOffTheFrame, TheThumbnailsTakeTheirAdsAtOnceAndThePicturesWhenDecoded) {
    writeCatalogue({{1, "A", "a.png", 64, 48}, {1, "B", "b.png"}});
    ASSERT_TRUE(engine->loadSceneNow("AdsScene"));
    SpriteRenderer* sprite = engine->spriteRenderer(thumb(0));
    UIImage* image = engine->component<UIImage>(thumb(1));
    frames(10);  // the frames go on while both decodes are held
    EXPECT_EQ(engine->component<ZebThumbAd>(thumb(0))->shownAd()->appName, "A");
    EXPECT_EQ(engine->component<ZebThumbAd>(thumb(1))->shownAd()->appName, "B");
    EXPECT_FALSE(sprite->sprite);
    EXPECT_FALSE(image->sprite());
    open();
    ASSERT_TRUE(framesUntil([&] { return sprite->sprite && image->sprite(); }));
    EXPECT_EQ(engine->sprites().info(sprite->sprite).pixelWidth, 64);
    EXPECT_THAT(logLines(), ::testing::Not(::testing::Contains(::testing::HasSubstr("image"))));
}

TEST_F(AdPicturesOffTheFrame, TheFullScreenAdOpensAtOnceAndABrokenPictureIsLoggedOnce) {
    std::ofstream(dir / "x.png") << "not a picture";
    std::ofstream(dir / "Ads.json") << catalogueJson({{2, "X", "x.png"}});
    ASSERT_TRUE(engine->loadSceneNow("Plain"));
    ZebAdsClient::ShowFullScreenAd(*engine);
    frames(3);
    ASSERT_TRUE(engine->find("ZebFullScreenAd"));
    EXPECT_EQ(engine->timeScale(), 0.0f);
    open();
    const std::string refusal = "The ad image x.png can't be decoded: not a PNG or JPEG image";
    ASSERT_TRUE(framesUntil([&] { return count(refusal) > 0; }));
    frames(30);
    EXPECT_EQ(count(refusal), 1u);
    EXPECT_FALSE(engine->component<UIImage>(engine->find("FullScreenAdImage"))->sprite());
}

}  // namespace
}  // namespace sky::test

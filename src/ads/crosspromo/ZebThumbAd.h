#pragma once
// A thumbnail ad: a small picture of another app of ours, placed in a scene. It shows the next
// thumbnail ad when created and each time a new catalogue arrives; a tap asks whether to
// download the app. The object carries a sprite renderer with a collider, or a UI image
// (which brings its own renderer and button), and the thumbnail serves whichever it finds.
#include <cstdint>
#include <memory>

#include "ads/crosspromo/ZebAdsClient.h"

namespace sky {

class ZebThumbAd final : public ComponentOf<ZebThumbAd> {
public:
    void start() override;
    // Shows the picture once it is decoded, off the frame.
    void update() override;
    // A thumbnail that is gone takes its listener with it, so a later scene without thumbnails
    // finds the event with no listener.
    void onDestroy() override;
    // A press that began on the collider was released: the sprite thumbnail's tap. A UI image
    // thumbnail is tapped through its button instead.
    void onRelease() override;

    void ShowAd();
    void client_ZebAdsPopulated();
    void ThumbClicked();

    const ZebAdsClient::AdRef& shownAd() const { return adInfo; }

    // The place a sprite thumbnail's picture is fitted into, keeping its shape, in the parent's
    // units: a catalogue picture may be of any size, and a big one would cover the buttons
    // beside the thumbnail. Zero leaves the picture at its own size. A UI image has its own.
    Vec2 size{0, 0};

private:
    void showPicture();
    ZebAdsClient::AdRef adInfo;
    bool pictureDue_ = false;  // adInfo's picture is still being decoded
    // This thumbnail's listener of ZebAdsRefresh; a copy of the component registers its own.
    // The listener holds `alive` weakly: a component dropped with its engine, which tells it
    // nothing, leaves a listener that only removes itself.
    struct Listening {
        uint64_t id = 0;
        std::shared_ptr<int> alive;
        Listening() = default;
        Listening(const Listening&) {}
        Listening& operator=(const Listening&) { return *this; }
    };
    Listening listening_;
};

}  // namespace sky

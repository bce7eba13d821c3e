/*
 * Shows a thumbnail ad through a UI image or a sprite renderer and turns a tap on it into the
 * download question. start registers for catalogue refreshes and calls ShowAd, which picks the ad;
 * a refresh calls it again. showPicture asks for the decoded picture, and while pictureDue_ is
 * set, update repeats that once a frame. Both kinds of tap end in ThumbClicked, which reads and
 * sets the game state in BalloonSpawner::currentState.
 */
#include "ads/crosspromo/ZebThumbAd.h"

#include <algorithm>

#include "game/BalloonSpawner.h"
#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"

namespace sky {

void ZebThumbAd::start() {
    listening_.alive = std::make_shared<int>(0);
    // The listener needs its own id to remove itself, but add returns it only after the listener
    // is built, so the two share this cell and it is filled in afterwards.
    auto id = std::make_shared<uint64_t>(0);
    *id = listening_.id = ZebAdsClient::ZebAdsRefresh.add(
        [alive = std::weak_ptr<int>(listening_.alive), e = &engine(), self = handle(), id] {
            // Checked before e is used: when the component went with its engine, that pointer no
            // longer leads anywhere.
            if (alive.expired()) {
                ZebAdsClient::ZebAdsRefresh.remove(*id);
                return;
            }
            if (auto* thumb = dynamic_cast<ZebThumbAd*>(e->component(self))) thumb->client_ZebAdsPopulated();
        });
    runLoggingErrors(engine(), [&] { ShowAd(); });
}

void ZebThumbAd::onDestroy() {
    if (listening_.id != 0) ZebAdsClient::ZebAdsRefresh.remove(listening_.id);
    listening_.id = 0;
}

void ZebThumbAd::onRelease() {
    if (!getComponent<UIImage>()) ThumbClicked();
}

void ZebThumbAd::ShowAd() {
    adInfo = ZebAdsClient::GetThumbAd(engine());
    // Cleared before the return for no ad, or update could go on to showPicture, which
    // dereferences adInfo.
    pictureDue_ = false;
    UIImage* image = getComponent<UIImage>();
    // A UI image draws through the object's renderer, so that renderer is the image's.
    SpriteRenderer* renderer = image ? nullptr : getComponent<SpriteRenderer>();
    if (!adInfo) {
        if (renderer) renderer->sprite = {};
        if (image) image->setEnabled(false);
        return;
    }
    if (image) image->setEnabled(true);
    showPicture();
    if (image) {
        image->setPreserveAspect(true);
        UIButton* button = getComponent<UIButton>();
        if (!button) button = &engine().add<UIButton>(object());
        // Every listener of a thumbnail's button is one this code added: the scenes bind none.
        button->onClick.clear();
        button->onClick.push_back([e = &engine(), self = handle()] {
            if (auto* thumb = dynamic_cast<ZebThumbAd*>(e->component(self))) thumb->ThumbClicked();
        });
    }
}

void ZebThumbAd::update() {
    if (pictureDue_) runLoggingErrors(engine(), [&] { showPicture(); });
}

void ZebThumbAd::showPicture() {
    // Until the picture is decoded the thumbnail goes on showing what it showed before, as it
    // does when a picture fails; a tap meanwhile asks about the new ad already.
    pictureDue_ = false;
    UIImage* image = getComponent<UIImage>();
    if (image) {
        const Sprite picture = adInfo->GetUIAdImage(engine());
        if (picture) image->setSprite(picture);
        pictureDue_ = !picture;
        return;
    }
    SpriteRenderer* renderer = getComponent<SpriteRenderer>();
    if (!renderer) return;
    const Sprite picture = adInfo->GetAdImage(engine(), 100);
    pictureDue_ = !picture;
    if (!picture) return;
    renderer->sprite = picture;
    const SpriteInfo& art = engine().sprites().info(picture);
    if (size.x > 0 && size.y > 0 && art.widthUnits() > 0 && art.heightUnits() > 0) {
        // The smaller ratio keeps the whole picture inside the place: a 4x2 picture in a 2x2 place
        // gets min(0.5, 1) = 0.5 and shows as 2x1.
        const float s = std::min(size.x / art.widthUnits(), size.y / art.heightUnits());
        gameObject().transform.localScale = {s, s, 1};
    }
}

void ZebThumbAd::client_ZebAdsPopulated() { runLoggingErrors(engine(), [&] { ShowAd(); }); }

void ZebThumbAd::ThumbClicked() {
    if (BalloonSpawner::currentState != BalloonSpawner::GameStates::Playing) return;
    // Tested before the state changes, so a tap on an empty thumbnail doesn't pause the game.
    if (!adInfo) return;
    ZebAdsClient::ConfirmThumbAd(engine(), adInfo);
    BalloonSpawner::currentState = BalloonSpawner::GameStates::Paused;
}

}  // namespace sky

#include "scenes/CrossPromoScenes.h"

#include <algorithm>
#include <functional>

#include "ads/crosspromo/AdBadge.h"
#include "ads/crosspromo/FullScreenAdManager.h"
#include "ads/crosspromo/ZebAdsClient.h"
#include "ads/crosspromo/ZebAdsConfirmScript.h"
#include "ads/crosspromo/ZebFullScreenAd.h"
#include "ads/crosspromo/ZebThumbAd.h"
#include "menus/AdjustPosition.h"
#include "menus/EscapeKeyScript.h"
#include "menus/FillView.h"
#include "platform/Engine.h"
#include "platform/input/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIEventSystem.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"
#include "scenes/Assets.h"
#include "scenes/OverlayKit.h"
#include "scenes/SceneKit.h"

namespace sky {

namespace {

// Above everything a game scene draws, the full-screen ad above the question.
constexpr int kThumbLayer = 60, kConfirmLayer = 300, kFullScreenLayer = 310;
// The full-screen ad's close control: a fingertip is about 48 device-independent pixels, and
// this keeps a little more than that; a larger screen gets it larger.
constexpr float kCloseAdUnits = 1.05f, kCloseAdLeastDp = 56;

// The "Ad" mark over the top-left corner of what `ad` shows.
void adBadge(Engine& e, ObjectHandle ad, int layer, int order) {
    ObjectHandle badge = child(e, "AdBadge", {}, e.worldPosition(ad));
    ObjectHandle mark = child(e, "AdMark", badge, {0, 0, 0});
    picture(e, mark, "ad_badge", layer, order);
    text(e, mark, "Ad", 0.22f, layer, order, {0.17f, 0.17f, 0.32f, 1});
    auto& b = e.add<AdBadge>(badge);
    b.ad = ad;
    b.mark = mark;
}

void buildConfirm(Engine& e) {
    const View v = view(e);
    ObjectHandle dialog;
    auto& script =
        overlayRoot<ZebAdsConfirmScript>(e, "ZebAdsConfirmDialog", kConfirmLayer, {0.08f, 0.10f, 0.22f, 0.55f}, dialog);
    // The card fills most of a narrow phone's width, so a long app name still fits the line.
    const float cardScale = std::min(1.0f, v.width * 0.96f / 5.4f);
    ObjectHandle card = child(e, "DialogCard", dialog, {0, 0.2f, 0}, cardScale);
    picture(e, card, "ad_panel", kConfirmLayer, 1);
    ObjectHandle text = child(e, "DialogText", dialog, {0, 0.75f * cardScale, 0});
    auto& t = e.add<UIText>(text);
    t.height = 0.2f * cardScale;
    // A long or foreign app name wraps and shrinks inside the card, clear of the buttons.
    t.box = {4.8f * cardScale, 1.1f * cardScale};
    t.sortingLayer = kConfirmLayer;
    t.orderInLayer = 2;
    script.dialogText = text;
    yesAndNo(e, dialog, {0, 0, 0}, cardScale, kConfirmLayer, "DownloadButton", "btn_ad_download",
             &ZebAdsConfirmScript::DownloadApp, "CloseButton", &ZebAdsConfirmScript::CloseDialog);
    script.eventSystem = dispatcher(e);
}

void buildFullScreenAd(Engine& e) {
    const View v = view(e);
    ObjectHandle overlay;
    auto& ad = overlayRoot<ZebFullScreenAd>(e, "ZebFullScreenAd", kFullScreenLayer, {0.05f, 0.06f, 0.12f, 0.9f}, overlay);
    // The close control in the top-right corner, well away from the middle where the screens
    // below keep their play buttons (a child's tap aimed at play lands on the picture, behind
    // the gate); the picture fills the view below its row.
    const Camera* cam = e.mainCamera();
    const float ppu = cam ? cam->pixelsPerUnit() : 96;
    const float closeUnits = std::max(kCloseAdUnits, kCloseAdLeastDp * e.screen().pixelsPerDp / ppu), margin = 0.15f;
    const float top = v.height * 0.5f - closeUnits - 2 * margin, bottom = -v.height * 0.5f + margin;
    ObjectHandle image = child(e, "FullScreenAdImage", overlay, {0, (top + bottom) * 0.5f, 0});
    picture(e, image, nullptr, kFullScreenLayer, 1);
    auto& ui = e.add<UIImage>(image);
    ui.size = {v.width * 0.94f, top - bottom};
    ui.setPreserveAspect(true);
    uiButton(e, image, overlay, &ZebFullScreenAd::AdClicked);
    ad.adImage = image;
    adBadge(e, image, kFullScreenLayer, 3);
    const Vec3 corner{v.width * 0.5f - margin - closeUnits * 0.5f, v.height * 0.5f - margin - closeUnits * 0.5f, 0};
    e.add<EscapeKeyScript>(overlayButton(e, "CloseAdButton", "btn_ad_close", overlay, corner,
                                         closeUnits / widthOf(e, "btn_ad_close"), kFullScreenLayer,
                                         &ZebFullScreenAd::CloseAd));
    ad.eventSystem = dispatcher(e);
}

}  // namespace

void registerCrossPromo(Engine& e) {
    e.sprites().add({"ad_panel", "ad_panel.svg", 540, 340, 100});
    e.sprites().add({"btn_ad_download", "btn_ad_download.svg", 120, 120, 140});
    e.sprites().add({"btn_ad_close", "btn_ad_close.svg", 120, 120, 140});
    e.sprites().add({"ad_badge", "ad_badge.svg", 64, 36, 100});
    e.registerScene("ZebAdsConfirm", buildConfirm);
    e.registerScene("ZebFullScreenAd", buildFullScreenAd);
}

void addCrossPromo(Engine& e, bool fullScreenAd) {
    if (!UIEventSystem::current(e)) dispatcher(e);
    // One thumbnail of each kind: a sprite with a collider on the left, a UI image on the right,
    // each fitted into the same square whatever the picture's size.
    const Vec2 square{1.4f, 1.4f};
    ObjectHandle left = child(e, "ZebThumbAd", {}, {});
    picture(e, left, nullptr, kThumbLayer, 0);
    e.add<Collider>(left);
    e.add<ZebThumbAd>(left).size = square;
    e.add<AdjustPosition>(left);
    ObjectHandle right = child(e, "ZebThumbAd", {}, {});
    picture(e, right, nullptr, kThumbLayer, 0);
    e.add<AdjustPosition>(right);
    e.add<UIImage>(right).size = square;
    e.add<Collider>(right);
    e.add<ZebThumbAd>(right);
    adBadge(e, left, kThumbLayer, 1);
    adBadge(e, right, kThumbLayer, 1);
    // A finger's width in from each bottom corner, held there by share of the screen; the
    // shares follow the window as it changes shape.
    layout(e, left, [&e, left, right] {
        const View v = view(e);
        const float inset = 0.95f, xShare = inset / v.width * 100, yShare = inset / v.height * 100;
        const float y = v.centre.y - v.height * 0.5f + inset;
        e.object(left)->transform.localPosition = {v.centre.x - v.width * 0.5f + inset, y, 0};
        e.object(right)->transform.localPosition = {v.centre.x + v.width * 0.5f - inset, y, 0};
        for (auto [h, x] : {std::pair{left, xShare}, std::pair{right, 100 - xShare}}) {
            auto& pin = *e.component<AdjustPosition>(h);
            pin.xPercentage = x;
            pin.yPercentage = yShare;
        }
    });
    if (fullScreenAd) e.add<FullScreenAdManager>(e.createObject("FullScreenAdManager"));
    ObjectHandle client = e.createObject("ZebAdsClient");
    e.add<ZebAdsClient>(client).ZebAdsAppId = ZebAdsClient::service.appId;
}

}  // namespace sky

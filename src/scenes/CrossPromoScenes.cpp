#include "scenes/CrossPromoScenes.h"

#include <algorithm>
#include <functional>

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
#include "scenes/SceneKit.h"

namespace sky {

namespace {

// Above everything a game scene draws, the full-screen ad above the question.
constexpr int kThumbLayer = 60, kConfirmLayer = 300, kFullScreenLayer = 310;

struct View {
    Vec3 centre;
    float width = 5.625f, height = 10;
};

View view(Engine& e) {
    View v;
    if (const Camera* cam = e.mainCamera()) {
        Vec3 lo = cam->viewportToWorld({0, 0, 0}), hi = cam->viewportToWorld({1, 1, 0});
        v.centre = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, 0};
        v.width = hi.x - lo.x;
        v.height = hi.y - lo.y;
    }
    return v;
}

ObjectHandle child(Engine& e, const char* name, ObjectHandle parent, Vec3 at, float scale = 1) {
    ObjectHandle h = e.createObject(name, parent);
    GameObject& o = *e.get(h);
    o.transform.localPosition = at;
    o.transform.localScale = {scale, scale, 1};
    return h;
}

SpriteRenderer& picture(Engine& e, ObjectHandle h, const char* sprite, int layer, int order, Color color = {}) {
    auto& r = e.add<SpriteRenderer>(h);
    r.sprite = sprite ? sky::sprite(e, sprite) : Sprite{};
    r.sortingLayer = layer;
    r.orderInLayer = order;
    r.color = color;
    return r;
}

// A veil over the whole view that also takes the taps meant for the scene below.
void veil(Engine& e, ObjectHandle parent, int layer, Color color) {
    ObjectHandle v = child(e, "Veil", parent, {0, 0, 0});
    picture(e, v, "white", layer, 0, color);
    e.add<FillView>(v);
    e.add<Collider>(v);
}

template <class T> void button(Engine& e, ObjectHandle h, ObjectHandle owner, void (T::*action)()) {
    e.add<Collider>(h);
    e.add<UIButton>(h).onClick.push_back([&e, owner, action] {
        if (T* t = e.get<T>(owner)) (t->*action)();
    });
}

ObjectHandle dispatcher(Engine& e) {
    ObjectHandle events = e.createObject("EventSystem");
    e.add<UIEventSystem>(events);
    return events;
}

void buildConfirm(Engine& e) {
    const View v = view(e);
    ObjectHandle dialog = child(e, "ZebAdsConfirmDialog", {}, v.centre);
    auto& script = e.add<ZebAdsConfirmScript>(dialog);
    veil(e, dialog, kConfirmLayer, {0.08f, 0.10f, 0.22f, 0.55f});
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
    ObjectHandle yes = child(e, "DownloadButton", dialog, {0.85f * cardScale, -0.35f * cardScale, 0}, cardScale);
    picture(e, yes, "btn_ad_download", kConfirmLayer, 2);
    button(e, yes, dialog, &ZebAdsConfirmScript::DownloadApp);
    ObjectHandle no = child(e, "CloseButton", dialog, {-0.85f * cardScale, -0.35f * cardScale, 0}, cardScale);
    picture(e, no, "btn_ad_close", kConfirmLayer, 2);
    button(e, no, dialog, &ZebAdsConfirmScript::CloseDialog);
    e.add<EscapeKeyScript>(no);
    script.eventSystem = dispatcher(e);
}

void buildFullScreenAd(Engine& e) {
    const View v = view(e);
    ObjectHandle overlay = child(e, "ZebFullScreenAd", {}, v.centre);
    auto& ad = e.add<ZebFullScreenAd>(overlay);
    veil(e, overlay, kFullScreenLayer, {0.05f, 0.06f, 0.12f, 0.9f});
    ObjectHandle image = child(e, "FullScreenAdImage", overlay, {0, -0.3f, 0});
    picture(e, image, nullptr, kFullScreenLayer, 1);
    auto& ui = e.add<UIImage>(image);
    ui.size = {v.width * 0.94f, v.height * 0.86f};
    ui.setPreserveAspect(true);
    button(e, image, overlay, &ZebFullScreenAd::AdClicked);
    ad.adImage = image;
    ObjectHandle close = child(e, "CloseAdButton", overlay, {v.width * 0.5f - 0.5f, v.height * 0.5f - 0.5f, 0}, 0.6f);
    picture(e, close, "btn_ad_close", kFullScreenLayer, 2);
    button(e, close, overlay, &ZebFullScreenAd::CloseAd);
    e.add<EscapeKeyScript>(close);
    ad.eventSystem = dispatcher(e);
}

}  // namespace

void registerCrossPromo(Engine& e) {
    e.sprites().add({"ad_panel", "ad_panel.svg", 540, 340, 100});
    e.sprites().add({"btn_ad_download", "btn_ad_download.svg", 120, 120, 140});
    e.sprites().add({"btn_ad_close", "btn_ad_close.svg", 120, 120, 140});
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
    // A finger's width in from each bottom corner, held there by share of the screen; the
    // shares follow the window as it changes shape.
    layout(e, left, [&e, left, right] {
        const View v = view(e);
        const float inset = 0.95f, xShare = inset / v.width * 100, yShare = inset / v.height * 100;
        const float y = v.centre.y - v.height * 0.5f + inset;
        e.get(left)->transform.localPosition = {v.centre.x - v.width * 0.5f + inset, y, 0};
        e.get(right)->transform.localPosition = {v.centre.x + v.width * 0.5f - inset, y, 0};
        for (auto [h, x] : {std::pair{left, xShare}, std::pair{right, 100 - xShare}}) {
            auto& pin = *e.get<AdjustPosition>(h);
            pin.xPercentage = x;
            pin.yPercentage = yShare;
        }
    });
    if (fullScreenAd) e.add<FullScreenAdManager>(e.createObject("FullScreenAdManager"));
    ObjectHandle client = e.createObject("ZebAdsClient");
    e.add<ZebAdsClient>(client).ZebAdsAppId = ZebAdsClient::service.appId;
}

}  // namespace sky

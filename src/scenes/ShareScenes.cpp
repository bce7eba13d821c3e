#include "scenes/ShareScenes.h"

#include <algorithm>
#include <string>

#include "game/GrownUpGate.h"
#include "game/SharePopupScript.h"
#include "menus/EscapeKeyScript.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"
#include "scenes/Assets.h"
#include "scenes/OverlayKit.h"
#include "scenes/SceneKit.h"

namespace sky {

namespace {

// The popup over the game-over panel; the gate above everything, the ads' overlays included.
constexpr int kShareLayer = 280, kGateLayer = 320;

// The card (the install question's) that words and buttons sit on: `share` of a narrow view's
// width, and never more than `most` times its own size on a wide one.
float cardScale(Engine& e, const View& v, float share, float most) {
    // In a view 5.625 wide with a share of 0.96 the card may take 5.4 units; that, divided by the
    // picture's own width, is the scale unless `most` is smaller.
    return std::min(most, v.width * share / widthOf(e, "ad_panel"));
}

// Starts with an empty line; the script that receives the handle supplies the words. The box is
// set afterwards because text() has no parameter for it.
ObjectHandle words(Engine& e, const char* name, ObjectHandle parent, Vec3 at, float height, Vec2 box, int layer) {
    ObjectHandle h = child(e, name, parent, at);
    text(e, h, "", height, layer, 2);
    e.component<UIText>(h)->box = box;
    return h;
}

void buildSharePopup(Engine& e) {
    const View v = view(e);
    ObjectHandle root;
    auto& popup = overlayRoot<SharePopupScript>(e, "SharePopup", kShareLayer, {0.08f, 0.10f, 0.22f, 0.6f}, root);
    // The screenshot has the screen's shape. Tall: the picture above the card; wide: beside it.
    const bool tall = v.width < v.height;
    const float aspect = v.width / v.height;
    // In a 5.625 by 10 view the picture is 4.2 high and 2.36 wide, its centre at y 2.55. In a 16
    // by 10 view it is 4.4 high and 7.04 wide, its centre at x -3.68, which leaves the right half
    // to the card.
    const float ph = tall ? v.height * 0.42f : std::min(v.height * 0.8f, v.width * 0.44f / aspect);
    const float pw = ph * aspect;
    const Vec3 pictureAt = tall ? Vec3{0, v.height * 0.5f - 0.35f - ph * 0.5f, 0} : Vec3{-v.width * 0.23f, 0, 0};
    const float cs = tall ? cardScale(e, v, 0.96f, 1) : cardScale(e, v, 0.42f, 1.2f);
    const Vec3 cardAt = tall ? Vec3{0, pictureAt.y - ph * 0.5f - 0.3f - 1.7f * cs, 0} : Vec3{v.width * 0.24f, 0, 0};

    ObjectHandle frame = child(e, "ShareFrame", root, pictureAt);
    picture(e, frame, "white", kShareLayer, 1);
    // Replaces the uniform scale that child() set, since the frame follows the picture's shape; it
    // is 0.16 larger each way and one order behind, so it shows as a rim.
    e.object(frame)->transform.localScale = {pw + 0.16f, ph + 0.16f, 1};
    ObjectHandle shot = child(e, "SharePicture", root, pictureAt);
    picture(e, shot, nullptr, kShareLayer, 2);
    auto& image = e.add<UIImage>(shot);
    image.size = {pw, ph};
    image.setPreserveAspect(true);
    popup.picture = shot;

    ObjectHandle card = child(e, "ShareCard", root, cardAt, cs);
    picture(e, card, "ad_panel", kShareLayer, 1);
    // The words hang from the root and not from the card, so the card's scale doesn't reach them:
    // offset, height and box are each multiplied by cs here.
    popup.postText = words(e, "ShareText", root, {cardAt.x, cardAt.y + 0.75f * cs, 0}, 0.24f * cs,
                           {4.8f * cs, 1.0f * cs}, kShareLayer);
    popup.status = words(e, "ShareStatus", root, {cardAt.x, cardAt.y - 1.2f * cs, 0}, 0.17f * cs,
                         {4.9f * cs, 0.55f * cs}, kShareLayer);
    yesAndNo(e, root, cardAt, cs, kShareLayer, "SharePostButton", "btn_share_post", &SharePopupScript::SharePicture,
             "CloseShareButton", &SharePopupScript::CloseShare);
    popup.eventSystem = dispatcher(e);
}

void buildGate(Engine& e) {
    const View v = view(e);
    ObjectHandle root;
    auto& gate = overlayRoot<GrownUpGate>(e, "GrownUpGate", kGateLayer, {0.05f, 0.06f, 0.12f, 0.8f}, root);
    const float cs = cardScale(e, v, 0.96f, 1.2f);
    const Vec3 at{0, 0.2f, 0};
    ObjectHandle card = child(e, "GateCard", root, at, cs);
    picture(e, card, "ad_panel", kGateLayer, 1);
    // The question stands below the card's two corner dots, and the close control above the
    // pink one, so neither runs into them.
    gate.question = words(e, "GateQuestion", root, {0, at.y + 0.74f * cs, 0}, 0.27f * cs, {4.6f * cs, 0.45f * cs}, kGateLayer);
    for (int i = 0; i < 3; ++i) {
        const std::string name = "GateAnswer" + std::to_string(i);
        ObjectHandle a = child(e, name.c_str(), root, {(float(i) - 1) * 1.6f * cs, at.y - 0.45f * cs, 0}, cs);
        picture(e, a, "gate_answer", kGateLayer, 2);
        text(e, a, "", 0.6f, kGateLayer, 3);
        e.add<Collider>(a);
        e.add<MinimumTapSize>(a);
        e.add<UIButton>(a).onClick.push_back([&e, root, i] {
            if (auto* g = e.component<GrownUpGate>(root)) g->Answer(i);
        });
        gate.answers[size_t(i)] = a;
    }
    ObjectHandle close = overlayButton(e, "CloseGateButton", "btn_ad_close", root, {2.45f * cs, at.y + 1.65f * cs, 0},
                                       0.75f * cs, kGateLayer, &GrownUpGate::CloseGate);
    e.add<EscapeKeyScript>(close);
    // Grown to a fingertip on a short, sharp screen, it grows upwards: its lower edge stays
    // clear of the dot.
    const float lowerEdge = at.y + 1.65f * cs - 0.5f * e.spriteRenderer(close)->bounds().height();
    layout(e, close, [&e, close, lowerEdge] {
        e.object(close)->transform.localPosition.y = lowerEdge + 0.5f * e.spriteRenderer(close)->bounds().height();
    });
    gate.eventSystem = dispatcher(e);
}

}  // namespace

void registerShareScenes(Engine& e) {
    e.sprites().add({"btn_share_post", "btn_share_post.svg", 120, 120, 140});
    e.sprites().add({"gate_answer", "gate_answer.svg", 140, 140, 100});
    // Registered after the game's first scenes, so the build index of "Main" is not moved.
    e.registerScene("SharePopup", buildSharePopup);
    e.registerScene("GrownUpGate", buildGate);
}

}  // namespace sky

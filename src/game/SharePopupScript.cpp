/*
 * Shows a popup with a picture of the screen and a text, and hands both to the platform's sharing.
 * Open captures the frame and parks the post in static state, because the popup object exists only
 * once its scene loads; start then takes it over and freezes time. A share request passes the
 * grown-up gate before Send, and closing puts the earlier time scale back.
 */
#include "game/SharePopupScript.h"

#include <optional>
#include <utility>

#include "game/GrownUpGate.h"
#include "platform/Engine.h"
#include "platform/image/ImageDecoder.h"
#include "platform/ui/UIEventSystem.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"

namespace sky {

std::string SharePopupScript::gameUrl;
SharePost SharePopupScript::pending_;
bool SharePopupScript::opening_ = false;

void SharePopupScript::Open(Engine& e, std::string text) {
    // The flag covers the stretch between the load request and start, when there may be no popup
    // object to find.
    if (opening_ || e.find("SharePopup")) return;
    // Captured before the scene is loaded, so the popup is not in its own picture.
    pending_ = {e.captureFrame(), std::move(text)};
    opening_ = true;
    e.loadScene("SharePopup", LoadMode::Additive);
}

std::string SharePopupScript::PostText(int score, int best) {
    std::string text = "I popped " + std::to_string(score) + " in Skypop! My best is " + std::to_string(best) + ".";
    if (!gameUrl.empty()) text += " " + gameUrl;
    return text;
}

void SharePopupScript::start() {
    Engine& e = engine();
    opening_ = false;
    post = std::exchange(pending_, {});
    if (auto* t = e.component<UIText>(postText)) t->text = post.text;
    // Read before the freeze: opened over a game already at 0, the popup leaves it at 0 on
    // closing.
    prevTimeScale = e.timeScale();
    e.setTimeScale(0);
    // An answer to an earlier popup's post, come after it closed, is not news for this one.
    e.sharing().takeAnswer();
    UIEventSystem::keepOne(e, eventSystem);
    // The picture is shown from the very bytes that will be shared.
    UIImage* image = e.component<UIImage>(picture);
    const ImageDecoder* decoder = e.imageDecoder();
    // Leaving here costs only the preview; the post is kept and can still be sent.
    if (!image || !decoder || post.png.empty()) return;
    try {
        auto pixels = std::make_shared<Picture>(decoder->decode(post.png));
        static uint64_t serial = 0;
        SpriteInfo info;
        info.name = "screenshot/" + std::to_string(++serial);
        info.pixelWidth = float(pixels->width);
        info.pixelHeight = float(pixels->height);
        info.bitmap = true;
        info.picture = pixels;
        // Moved last, after the sizes are read and info holds its own share of the pixels.
        pixels_ = std::move(pixels);
        image->setSprite(e.sprites().add(std::move(info)));
    } catch (const std::exception& x) {
        e.log().write(std::string("The screenshot can't be shown: ") + x.what());
    }
}

void SharePopupScript::update() {
    Engine& e = engine();
    if (std::optional<ShareResult> later = e.sharing().takeAnswer()) show(std::move(*later));
}

void SharePopupScript::SharePicture() {
    Engine& e = engine();
    // Holds the handle, not this, since the popup may be gone by the time the gate is answered.
    GrownUpGate::Ask(e, [&e, self = object()] {
        if (auto* popup = e.component<SharePopupScript>(self)) popup->Send();
    });
}

void SharePopupScript::Send() {
    Engine& e = engine();
    show(e.sharing().share(post, e.log()));
}

void SharePopupScript::show(ShareResult r) {
    result = std::move(r);
    if (auto* t = engine().component<UIText>(status)) t->text = result.message;
}

void SharePopupScript::CloseShare() {
    engine().setTimeScale(prevTimeScale);
    engine().destroy(object());
}

}  // namespace sky

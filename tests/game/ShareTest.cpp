// The share button, the popup and the gate before it, on the real play scene: the picture is
// the frame the player saw, nothing leaves before a grown-up's answer, and the game below
// stays as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "game/GameTest.h"
#include "game/GrownUpGate.h"
#include "game/SharePopupScript.h"
#include "platform/render/Camera.h"
#include "platform/sdl/SdlImageDecoder.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/ui/UIText.h"

namespace sky::test {
namespace {

using State = BalloonSpawner::GameStates;

// Plays the real scene to a finished game with a score of 15, then walks the path of a share: the
// button, the popup, the gate and the handover. Pictures are drawn by the software renderer, so
// they can be compared pixel by pixel. What was handed over is read from engine->sharing(), and
// what the player sees from the popup's own texts. A second fixture puts in a sharing system that
// answers late, before the same setup runs.
class Share : public PlayScene {
protected:
    void SetUp() override {
        engine->setImageDecoder(std::make_unique<SdlImageDecoder>());
        engine->setCanvasMaker([](const SpriteRegistry& s, int w, int h) {
            return SdlRenderer::createSoftware(s, SKYPOP_ASSET_DIR, w, h);
        });
        // Set before load(), so the scene already finds the level flag when it starts.
        GameManager::isLevel2 = true;
        load();
        dismissOverlay();
        // The score goes in while the game is still being played, before the change to Over. The
        // popup's text later quotes 15 both as the score and as the best.
        spawner->AddScore(15);
        spawner->ChangeGameState(State::Over);
        runFor(3);
        ASSERT_TRUE(engine->find("GameOverPanel"));
    }
    void tap(const char* name) {
        ObjectHandle h = engine->find(name);
        ASSERT_TRUE(h) << name;
        tapWorld(engine->worldPosition(h));
    }
    SharePopupScript* popup() { return engine->component<SharePopupScript>(engine->find("SharePopup")); }
    // Opens the gate from the popup and answers it: right, wrong, or with the close button.
    void throughGate(const std::string& how) {
        tap("SharePostButton");
        frames(1);
        GrownUpGate* gate = GrownUpGate::Open(*engine);
        ASSERT_TRUE(gate);
        // Read before the tap, since the gate may be gone once it has been answered. The wrong
        // answer is the next place round: with right at 2, (2 + 1) % 3 = 0 gives "GateAnswer0".
        const int right = gate->rightAnswer;
        if (how == "close") tap("CloseGateButton");
        else tap(("GateAnswer" + std::to_string(how == "right" ? right : (right + 1) % 3)).c_str());
        frames(1);
    }
    static Picture decode(const std::vector<uint8_t>& png) { return SdlImageDecoder().decode(png); }
};

TEST_F(Share, ThePictureIsTheFrameThePlayerSawAsAPlainPng) {
    // The frame of the press is the one on screen when the finger lifts.
    auto seen = SdlRenderer::createSoftware(engine->sprites(), SKYPOP_ASSET_DIR, 1000, 1000);
    const Vec3 at = engine->mainCamera()->worldToScreen(engine->worldPosition(engine->find("ShareButton")));
    // The order matters: the finger goes down first, then the renderer is attached for one frame,
    // so seen holds the button as pressed. It is detached again before the finger lifts, so that
    // later frames, with the popup in them, do not draw over the picture kept for comparison.
    engine->pointerDown(0, {at.x, at.y});
    engine->setRenderer(seen.get());
    frames(1);
    engine->setRenderer(nullptr);
    engine->pointerUp(0, {at.x, at.y});
    frames(2);
    ASSERT_TRUE(popup());
    const std::vector<uint8_t>& png = popup()->post.png;
    const Picture shot = decode(png), frame = decode(seen->encodePng());
    EXPECT_EQ(shot.width, 1000);
    EXPECT_EQ(shot.height, 1000);
    EXPECT_TRUE(shot.rgba == frame.rgba) << "the same pixels as the frame";
    // Nothing but what a PNG needs: no text, time or software chunks.
    std::vector<std::string> chunks;
    // After the 8-byte signature each PNG chunk has 4 bytes of big-endian length, 4 of type, n of
    // data and 4 of checksum, so the step is 12 + n. IHDR carries 13 bytes: it starts at 8 and the
    // next chunk at 8 + 12 + 13 = 33. The bound keeps the reads of length and type inside the
    // data.
    for (size_t i = 8; i + 8 <= png.size();) {
        const size_t n = size_t(png[i]) << 24 | size_t(png[i + 1]) << 16 | size_t(png[i + 2]) << 8 | png[i + 3];
        const std::string type(png.begin() + std::ptrdiff_t(i + 4), png.begin() + std::ptrdiff_t(i + 8));
        // Pixel data may be split over several IDAT chunks in a row, so a run of one type is
        // listed once.
        if (chunks.empty() || chunks.back() != type) chunks.push_back(type);
        i += 12 + n;
    }
    EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(engine->component<UIText>(popup()->postText)->text, "I popped 15 in Skypop! My best is 15.");
}

TEST_F(Share, OnlyARightAnswerHandsThePostOver) {
    SharePopupScript::gameUrl = "https://skypop.example/play";
    tap("ShareButton");
    frames(1);
    ASSERT_TRUE(popup());
    EXPECT_EQ(engine->timeScale(), 0.0f) << "the game below holds still";
    // Both refusals lead back to the same popup, which is why the right answer can then be given
    // without tapping the share button again.
    for (const char* how : {"wrong", "close"}) {
        throughGate(how);
        EXPECT_FALSE(GrownUpGate::Open(*engine)) << how;
        EXPECT_TRUE(popup()) << "back at the popup after " << how;
        EXPECT_TRUE(engine->sharing().shared().empty()) << how;
    }
    throughGate("right");
    ASSERT_EQ(engine->sharing().shared().size(), 1u);
    const SharedPost& post = engine->sharing().shared()[0];
    EXPECT_EQ(post.text, "I popped 15 in Skypop! My best is 15. https://skypop.example/play");
    std::ifstream saved(post.picture, std::ios::binary);
    // Compares the saved file byte for byte with the post, while the popup that holds the post is
    // still open.
    EXPECT_TRUE(std::vector<uint8_t>(std::istreambuf_iterator<char>(saved), {}) == popup()->post.png);
    EXPECT_NE(engine->component<UIText>(popup()->status)->text.find("Saved as skypop-"), std::string::npos);

    tap("CloseShareButton");
    frames(1);
    EXPECT_FALSE(popup());
    EXPECT_EQ(engine->timeScale(), 1.0f);
    EXPECT_EQ(BalloonSpawner::currentState, State::Over);
    EXPECT_TRUE(engine->find("GameOverPanel")) << "the game below stays as it was";
}

TEST_F(Share, EscapeClosesTheGateFirstThenThePopup) {
    tap("ShareButton");
    frames(1);
    tap("SharePostButton");
    frames(1);
    ASSERT_TRUE(GrownUpGate::Open(*engine));
    for (int i = 0; i < 2; ++i) {
        engine->keys().keyDown(Key::Escape);
        frames(1);
        // The key has to come up between the rounds, as a repeated keyDown without a keyUp counts
        // as one press.
        engine->keys().keyUp(Key::Escape);
        frames(1);
    }
    EXPECT_FALSE(GrownUpGate::Open(*engine));
    EXPECT_FALSE(popup());
    EXPECT_TRUE(engine->sharing().shared().empty());
}

TEST_F(Share, TheButtonActsOnlyWhileTheGameIsOver) {
    // Changes just the state and leaves the game-over panel and its button in place, so the tap
    // still has a button to land on.
    BalloonSpawner::currentState = State::Paused;
    tap("ShareButton");
    frames(1);
    EXPECT_FALSE(popup());
}

// A system that answers after the tap's frame, as a browser's share sheet does.
class LaterSharing : public Sharing {
public:
    void answer(ShareResult r) { answerLater(std::move(r)); }

protected:
    // The first answer says not handed over, with a text to show meanwhile. The real outcome
    // follows through answer().
    ShareResult handOver(const SharePost&) override { return {false, "", "Ready to share."}; }
};

class ShareAnsweredLater : public Share {
protected:
    void SetUp() override {
        auto sharing = std::make_unique<LaterSharing>();
        // The plain pointer is taken before the move, after which restart() has the ownership. The
        // restart comes ahead of Share::SetUp, which sets the decoder, the canvas maker and the
        // scene on the restarted engine.
        later = sharing.get();
        restart({1000, 1000}, {}, std::move(sharing));
        Share::SetUp();
    }
    std::string status() { return engine->component<UIText>(popup()->status)->text; }
    LaterSharing* later = nullptr;
};

TEST_F(ShareAnsweredLater, ThePopupShowsTheAnswerInItsNextFrameAndANewPopupStartsAfresh) {
    tap("ShareButton");
    frames(1);
    throughGate("right");
    ASSERT_TRUE(popup());
    EXPECT_EQ(status(), "Ready to share.");
    later->answer({true, "skypop-1.png", "Shared."});
    EXPECT_EQ(status(), "Ready to share.") << "read in a frame, not when the system calls";
    frames(1);
    EXPECT_EQ(status(), "Shared.");
    EXPECT_TRUE(popup()->result.handedOver);
    EXPECT_EQ(popup()->result.picture, "skypop-1.png");

    // An answer that comes once its popup has closed is not the next popup's.
    const std::string fresh = [&] {
        tap("CloseShareButton");
        frames(1);
        // Sent while no popup is open. The two frames after the next tap give this leftover answer
        // time to show up if it had been kept.
        later->answer({false, "", "Nothing was shared."});
        tap("ShareButton");
        frames(2);
        return status();
    }();
    EXPECT_NE(fresh, "Nothing was shared.");
    EXPECT_FALSE(popup()->result.handedOver);
}

}  // namespace
}  // namespace sky::test

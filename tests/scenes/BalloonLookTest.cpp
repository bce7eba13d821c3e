// In challenge mode the child is shown one kind of balloon and must find it among the others:
// the header's picture and every balloon that counts as that kind, the ones that took the
// target's picture over their own too, must look like a balloon of that kind, pixel for pixel.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/BalloonScript.h"
#include "game/BalloonSpawner.h"
#include "game/GameManager.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/sdl/SdlRenderer.h"
#include "scenes/Scenes.h"
#include "support/TestEngine.h"

namespace sky::test {
namespace {

constexpr int kWidth = 100, kHeight = 150;  // a balloon's picture at its own size

class BalloonLook : public EngineTest {
protected:
    BalloonLook() {
        GameManager::isChallengeMode = BalloonSpawner::isChallangeMode = true;
        registerGame(*engine);
        canvas = SdlRenderer::createSoftware(engine->sprites(), SKYPOP_ASSET_DIR, kWidth, kHeight);
    }

    // The balloon's body as drawn alone on a plain background: a grid of pixels inside its
    // outline, pattern included.
    std::vector<uint32_t> look(const SpriteRenderer& r) {
        canvas->beginFrame({0, 0, 0, 1}, 100);
        canvas->drawSprite({r.sprite, kWidth / 2.0f, kHeight / 2.0f, kWidth, kHeight, 0, r.color});
        canvas->endFrame();
        const auto file = dir / "look.png";
        EXPECT_TRUE(canvas->savePng(file));
        std::vector<uint32_t> body;
        SDL_Surface* loaded = IMG_Load(file.c_str());
        if (!loaded) return body;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        for (int y = 20; y <= 95; y += 5)
            for (int x = 20; x <= 80; x += 5)
                body.push_back(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x]);
        SDL_FreeSurface(s);
        return body;
    }
    static bool alike(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        if (a.size() != b.size() || a.empty()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            for (int shift : {0, 8, 16})
                if (std::abs(int((a[i] >> shift) & 0xff) - int((b[i] >> shift) & 0xff)) > 3) return false;
        return true;
    }
    // A balloon of the kind, spawned as that kind, as the child sees it.
    std::vector<uint32_t> lookOfKind(const std::string& name) {
        for (ObjectHandle t : spawner->balloon)
            if (engine->component<BalloonScript>(t)->balloonName == name) {
                ObjectHandle copy = engine->instantiate(t, {0, -20, 0});
                engine->flushStarts();
                auto body = look(*engine->spriteRenderer(copy));
                engine->destroy(copy);
                return body;
            }
        ADD_FAILURE() << "no balloon of kind " << name;
        return {};
    }
    Color colourOfKind(const std::string& name) {
        for (ObjectHandle t : spawner->balloon)
            if (engine->component<BalloonScript>(t)->balloonName == name) return engine->spriteRenderer(t)->color;
        return {};
    }

    std::unique_ptr<SdlRenderer> canvas;
    BalloonSpawner* spawner = nullptr;
};

TEST_F(BalloonLook, TheHeaderAndEveryBalloonNamedAsTheTargetLookLikeThatKind) {
    ASSERT_TRUE(engine->loadSceneNow("Main"));
    spawner = BalloonSpawner::find(*engine);
    tapWorld(engine->worldPosition(engine->findWithTag("HTP")));
    const ObjectHandle header = engine->find("BalloonToPop");
    std::vector<std::vector<uint32_t>> kinds;
    for (ObjectHandle t : spawner->balloon) kinds.push_back(lookOfKind(engine->component<BalloonScript>(t)->balloonName));
    for (size_t a = 0; a < kinds.size(); ++a)
        for (size_t b = a + 1; b < kinds.size(); ++b) EXPECT_FALSE(alike(kinds[a], kinds[b])) << "kinds " << a << " " << b;

    int checked = 0, substituted = 0;
    for (int round = 0; round < 8; ++round) {
        // A right pop now and then draws a new target.
        if (round % 2 == 1)
            for (ObjectHandle h : engine->findAllWithTag("balloon"))
                if (engine->component<BalloonScript>(h)->balloonName == engine->component<BalloonScript>(header)->balloonName) {
                    tapWorld(engine->worldPosition(h));
                    break;
                }
        runFor(3);
        const std::string target = engine->component<BalloonScript>(header)->balloonName;
        const auto expected = lookOfKind(target);
        EXPECT_TRUE(alike(look(*engine->spriteRenderer(header)), expected)) << "the header shows " << target;
        for (ObjectHandle h : engine->findAllWithTag("balloon")) {
            const auto* b = engine->component<BalloonScript>(h);
            const SpriteRenderer* r = engine->spriteRenderer(h);
            if (b->balloonName != target || b->popped || r->color.a < 1) continue;
            EXPECT_TRUE(alike(look(*r), expected)) << "a balloon named " << target << " in round " << round;
            ++checked;
            substituted += !(b->solidColor == colourOfKind(target));
        }
    }
    EXPECT_GT(checked, 10);
    EXPECT_GT(substituted, 2) << "balloons that took the target's picture over another kind's";
}

}  // namespace
}  // namespace sky::test

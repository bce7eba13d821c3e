#pragma once
// The real play scene, driven frame by frame.
#include "game/BalloonScript.h"
#include "game/BalloonSpawner.h"
#include "game/GameManager.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/storage/Settings.h"
#include "scenes/Scenes.h"
#include "support/TestEngine.h"

namespace sky::test {

class PlayScene : public EngineTest {
protected:
    void load() {
        registerGame(*engine);
        ASSERT_TRUE(engine->loadSceneNow("Main"));
        spawner = BalloonSpawner::find(*engine);
        manager = engine->component<GameManager>(engine->mainCameraObject());
    }
    // Dismisses the how-to-play overlay as a child would, with a tap.
    void dismissOverlay() {
        ObjectHandle htp = engine->findWithTag("HTP");
        ASSERT_TRUE(htp);
        tapWorld(engine->worldPosition(htp));
        ASSERT_EQ(BalloonSpawner::currentState, BalloonSpawner::GameStates::Playing);
    }
    // The flags a level button would leave.
    static void setMode(bool challenge, bool level1, bool level2) {
        GameManager::isChallengeMode = BalloonSpawner::isChallangeMode = challenge;
        GameManager::isLevel1 = level1;
        GameManager::isLevel2 = level2;
    }
    std::vector<ObjectHandle> balloons() { return engine->findAllWithTag("balloon"); }
    BalloonScript* balloonScript(ObjectHandle h) { return engine->component<BalloonScript>(h); }
    int lives() { return spawner->livesLeft(); }

    BalloonSpawner* spawner = nullptr;
    GameManager* manager = nullptr;
};

}  // namespace sky::test

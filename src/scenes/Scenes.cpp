#include "scenes/Scenes.h"

#include "platform/Engine.h"
#include "scenes/Assets.h"
#include "scenes/CrossPromoScenes.h"
#include "scenes/HomeScene.h"
#include "scenes/LevelScene.h"
#include "scenes/MainScene.h"
#include "scenes/ShareScenes.h"

namespace sky {

// The build index is the order here: the level buttons load "Main" by its index, 2.
void registerGame(Engine& e) {
    registerAssets(e);
    e.registerScene("Home", buildHomeScene);
    e.registerScene("Level", buildLevelScene);
    e.registerScene("Main", buildMainScene);
    registerCrossPromo(e);
    registerShareScenes(e);
}

}  // namespace sky

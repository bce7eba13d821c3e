#include "scenes/Scenes.h"

#include "platform/Engine.h"
#include "scenes/Assets.h"
#include "scenes/CrossPromoScenes.h"
#include "scenes/MainScene.h"

namespace sky {

void registerGame(Engine& e) {
    registerAssets(e);
    e.registerScene("Main", buildMainScene);
    registerCrossPromo(e);
}

}  // namespace sky

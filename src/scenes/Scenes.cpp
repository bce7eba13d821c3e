#include "scenes/Scenes.h"

#include "platform/Engine.h"
#include "scenes/Assets.h"
#include "scenes/MainScene.h"

namespace sky {

void registerGame(Engine& e) {
    registerAssets(e);
    e.registerScene("Main", buildMainScene);
}

}  // namespace sky

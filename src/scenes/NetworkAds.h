#pragma once
// The network ads of the play scene: the banner and interstitial controller on the main camera,
// and the interstitial pacing on "GoogleAd", where the game-over panel and the pause button find it.
#include "platform/object/Handle.h"

namespace sky {
class Engine;
void addNetworkAds(Engine& e, ObjectHandle mainCamera);
}  // namespace sky

#pragma once
// Our art and sounds, registered with the engine by name. Sizes are the SVGs' own pixel
// sizes; pixels per unit set how big each picture stands in the world.
#include "platform/audio/Audio.h"
#include "platform/render/Sprite.h"

namespace sky {

class Engine;

void registerAssets(Engine& e);
// Look-ups of what registerAssets added; an unknown name is a fault of the scene code.
Sprite sprite(Engine& e, const char* name);
AudioClip clip(Engine& e, const char* name);
// How wide a picture stands in the world at scale 1.
float widthOf(Engine& e, const char* spriteName);

}  // namespace sky

#pragma once
// The level-selection scene "Level": four picture cards, one a way to play.
namespace sky {
class Engine;
void buildLevelScene(Engine& e);
}  // namespace sky

#pragma once
// The title scene "Home": the game's name, a friendly balloon buddy and the start button.
namespace sky {
class Engine;
void buildHomeScene(Engine& e);
}  // namespace sky

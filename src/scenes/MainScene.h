#pragma once
// The play scene "Main": every designer value of a game lives here.
namespace sky {
class Engine;
void buildMainScene(Engine& e);
}  // namespace sky

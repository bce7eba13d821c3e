#pragma once
// Registers every scene of the game with its build index, and the art and sounds they use.
namespace sky {
class Engine;
void registerGame(Engine& e);
}  // namespace sky

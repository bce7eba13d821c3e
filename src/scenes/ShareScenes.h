#pragma once
// The share popup "SharePopup" and the grown-up gate "GrownUpGate" that stands before its
// share button and before the ads' addresses: both overlays, loaded additively.
namespace sky {

class Engine;

// Registers the two overlay scenes and their art.
void registerShareScenes(Engine& e);

}  // namespace sky

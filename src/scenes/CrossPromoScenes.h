#pragma once
// The cross-promotion overlays "ZebAdsConfirm" and "ZebFullScreenAd", their art, and the one
// call that puts the publisher's ads into a scene being built.
namespace sky {

class Engine;

// Registers the two overlay scenes (after the game's own) and their art.
void registerCrossPromo(Engine& e);

// Into the scene being built, whose camera exists already: a thumbnail ad in each bottom
// corner, the full-screen ad scheduler when asked, and the catalogue client, last, so the
// thumbnails are listening when it checks for a new catalogue.
void addCrossPromo(Engine& e, bool fullScreenAd);

}  // namespace sky

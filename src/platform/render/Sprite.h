#pragma once
// A sprite names a picture and its size in source-image pixels; how many pixels make one
// world unit fixes its size in the world. The pixels themselves belong to the renderer,
// which rasterises the SVG at the size the window needs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sky {

struct Picture;

struct Sprite {
    uint32_t id = 0;  // 0: no sprite
    explicit operator bool() const { return id != 0; }
    friend bool operator==(Sprite, Sprite) = default;
};

struct SpriteInfo {
    std::string name;   // unique, for state dumps and look-up
    std::string asset;  // file under the asset folder, e.g. "balloon_star.svg"; empty: plain shape
    float pixelWidth = 100;
    float pixelHeight = 100;
    float pixelsPerUnit = 100;
    bool round = false;  // plain shape drawn as an ellipse when there is no asset
    // At most this many texture pixels per dp of the screen; 0: as sharp as the screen. Smooth
    // art as big as the screen (a sky of gradients) looks the same a little soft on a dense
    // phone screen, and rasterising it at every device pixel is most of the start-up there.
    float maxPixelsPerDp = 0;
    // Pixels decoded at run time (a downloaded ad) instead of our art. Whoever decoded them
    // owns them: once they are gone the sprite draws nothing and its texture is dropped.
    bool bitmap = false;
    std::weak_ptr<const Picture> picture{};
    float widthUnits() const { return pixelWidth / pixelsPerUnit; }
    float heightUnits() const { return pixelHeight / pixelsPerUnit; }
};

class SpriteRegistry {
public:
    // Adding a name twice returns the first sprite: scenes are built again on every load.
    Sprite add(SpriteInfo info);
    Sprite find(const std::string& name) const;
    const SpriteInfo& info(Sprite s) const { return infos_.at(s.id - 1); }
    size_t size() const { return infos_.size(); }
    const std::vector<SpriteInfo>& all() const { return infos_; }

private:
    std::vector<SpriteInfo> infos_;
};

}  // namespace sky

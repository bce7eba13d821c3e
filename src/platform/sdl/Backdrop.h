#pragma once
// Software only. A play screen is mostly the same from one frame to the next at its bottom:
// the sky, hills and clouds under the moving balloons. The longest run of first draws that
// have not changed for 30 frames is composed once into an opaque screen-sized backdrop, and a
// frame that starts with the same draws puts it back (only where the frame before drew over
// it, when the screen still holds it) instead of blending each again. Any change to one of those draws, or to the clear colour, the scale or the screen
// size, ends the match at that draw. Waiting that long keeps out a balloon that stops for a
// moment: taking it in and out again would cost two full redraws each time.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/render/Renderer.h"

namespace sky {

class Blitter;
class SpriteCache;

class Backdrop {
public:
    // `draw` puts one sprite on whatever the renderer draws into now.
    Backdrop(Blitter& blitter, const SpriteCache& sprites, Uint32 screenFormat,
             std::function<void(const SpriteDraw&)> draw);
    ~Backdrop();
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

    void beginFrame(Color clear, float pixelsPerUnit);
    // A sprite draw: held back while it repeats the backdrop, drawn otherwise.
    void sprite(const SpriteDraw& d);
    // Something other than a sprite comes next (captions change with the game): the run of
    // candidates ends here, and what has been held back is drawn.
    void endRun();
    // What has been held back goes on the screen: the backdrop when the frame began with all
    // of it, else the clear and the held draws one by one.
    void startDrawing();
    // After the frame is presented: the draws this frame and the last began with alike become
    // the backdrop, unless it holds them already.
    void endFrame();
    void drop();

private:
    bool fits(Color clear) const;
    bool stale() const;

    Blitter& blitter_;
    const SpriteCache& sprites_;
    Uint32 screenFormat_;
    std::function<void(const SpriteDraw&)> draw_;

    SDL_Texture* texture_ = nullptr;
    int width_ = 0, height_ = 0;
    Color clear_;
    float pixelsPerUnit_ = 0;
    std::vector<SpriteDraw> draws_;
    std::vector<uint32_t> pixels_;  // the texture's, read back once; empty when the screen can't take them
    // The sprite textures' generation the backdrop's draws were last checked against: a
    // texture made again (a new scale, a new picture) may show the old one under the same draw.
    uint64_t seen_ = 0;

    // This frame: its clear colour and scale, its first sprite draws (the candidates for the
    // backdrop), how many of them match the backdrop so far, and whether drawing has begun.
    Color frameClear_;
    float framePixelsPerUnit_ = 0;
    std::vector<SpriteDraw> leading_, previousLeading_;
    std::vector<int> unchangedFor_;  // frames each leading draw has stayed the same
    bool leadingOpen_ = false, drawing_ = false;
    size_t matched_ = 0;
};

}  // namespace sky

#pragma once
// What a drawing backend offers. The engine sorts and places; a backend only fills pixels.
#include <cstdint>
#include <string>

#include "platform/object/Math.h"
#include "platform/render/Sprite.h"

namespace sky {

class SpriteRegistry;

struct ScreenSize {
    int width = 540;
    int height = 960;
    // Screen pixels per device-independent pixel: how big a fingertip is in pixels. The window
    // sets it from the display; headless and tests take 1 unless they ask otherwise.
    float pixelsPerDp = 1;
};

struct SpriteDraw {
    Sprite sprite;
    float centerX = 0, centerY = 0;  // pixels from the top-left of the drawable
    float width = 0, height = 0;     // pixels, after scale (negative: mirrored)
    float angleDegrees = 0;          // counter-clockwise on screen
    Color color;
    friend bool operator==(const SpriteDraw&, const SpriteDraw&) = default;
};

struct TextDraw {
    std::string text;
    float centerX = 0, centerY = 0;  // pixels from the top-left
    float height = 0;                // pixel height of a line
    Color color;
    // The pixels the text must fit in: broken into lines at this width, drawn smaller until it
    // fits this height. Zero: one line of any length.
    float boxWidth = 0, boxHeight = 0;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // Pixels per world unit changes when the window does: sprites are rasterised again to stay sharp.
    virtual void beginFrame(Color clear, float pixelsPerUnit) = 0;
    virtual void drawSprite(const SpriteDraw& d) = 0;
    virtual void drawText(const TextDraw& d) = 0;
    virtual void endFrame() = 0;
    virtual ScreenSize drawableSize() const = 0;
};

}  // namespace sky

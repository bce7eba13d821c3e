#pragma once
// The SDL backend as the program sees it, with none of SDL showing: the game in a window,
// and a canvas that draws into memory for headless screenshots.
#include <memory>

#include "platform/image/ImageDecoder.h"
#include "platform/net/UrlOpener.h"
#include "platform/render/Canvas.h"
#include "platform/window/Window.h"

namespace sky {

class Engine;
class SpriteRegistry;

// Runs the game in a window until it quits. Returns 0, or kNoDisplay (after noDisplayMessage)
// when there is no display. Throws std::runtime_error when the window can't be made.
int runWindow(Engine& engine, const WindowOptions& options);

// Draws with the game's own art; needs no video driver. Throws std::runtime_error when SDL
// can't start.
std::unique_ptr<Canvas> createCanvas(const SpriteRegistry& sprites, int width, int height);

// PNG and JPEG pictures of downloaded ads, decoded by SDL2_image.
std::unique_ptr<ImageDecoder> createImageDecoder();
// The desktop's own way of opening a web address (the window build; headless runs only record).
std::unique_ptr<UrlOpener> createDesktopUrlOpener();

}  // namespace sky

#pragma once
// The SDL window under a game window, which the game never hands out: a test sends it events
// and reads its size, title and flags as the desktop would.
#include <SDL.h>

#include "platform/sdl/SdlWindow.h"

namespace sky {

struct GameWindowTestAccess {
    static SDL_Window* window(const GameWindow& w) { return w.window_; }
};

}  // namespace sky

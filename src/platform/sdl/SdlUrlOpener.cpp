#include "platform/sdl/SdlUrlOpener.h"

#include <SDL.h>

namespace sky {

bool SdlUrlOpener::launch(const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; }

}  // namespace sky

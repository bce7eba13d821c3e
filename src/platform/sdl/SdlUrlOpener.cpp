/*
 * Opens addresses through SDL, handed out as a plain UrlOpener.
 */
#include "platform/sdl/SdlUrlOpener.h"

#include <SDL.h>

#include "platform/sdl/Desktop.h"

namespace sky {

// True means SDL took the request, not that a page loaded.
bool SdlUrlOpener::launch(const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; }

std::unique_ptr<UrlOpener> createDesktopUrlOpener() { return std::make_unique<SdlUrlOpener>(); }

}  // namespace sky

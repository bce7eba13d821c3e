#include "platform/sdl/SdlContext.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace sky {

namespace {
std::mutex gMutex;
int gUsers = 0;

// Starts the parts every user shares; returns an empty string or the reason it failed.
std::string startLibraries() {
    if (SDL_Init(0) != 0) return std::string("SDL: ") + SDL_GetError();
    // PNG for screenshots and reading them back; SVG needs no start-up of its own.
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
        std::string why = std::string("SDL_image: ") + IMG_GetError();
        SDL_Quit();
        return why;
    }
    if (TTF_Init() != 0) {
        std::string why = std::string("SDL_ttf: ") + TTF_GetError();
        IMG_Quit();
        SDL_Quit();
        return why;
    }
    return {};
}

void stopLibraries() {
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
}
}  // namespace

SdlContext::SdlContext(uint32_t subsystems) : subsystems_(subsystems) {
    std::lock_guard lock(gMutex);
    if (gUsers == 0) {
        if (std::string why = startLibraries(); !why.empty()) throw std::runtime_error(why);
    }
    // SDL counts subsystem starts itself, so each holder can start and stop its own.
    if (subsystems_ != 0 && SDL_InitSubSystem(subsystems_) != 0) {
        std::string why = SDL_GetError();
        if (gUsers == 0) stopLibraries();
        throw std::runtime_error(why);
    }
    ++gUsers;
}

SdlContext::~SdlContext() {
    std::lock_guard lock(gMutex);
    if (subsystems_ != 0) SDL_QuitSubSystem(subsystems_);
    if (--gUsers == 0) stopLibraries();
}

}  // namespace sky

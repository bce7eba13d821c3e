#pragma once
// Keeps SDL, SDL_image and SDL_ttf started for as long as something that draws or plays
// needs them. Counted, so a renderer, a sound device and a window can each hold one, and
// tests can make as many as they like; the last one to go shuts the libraries down.
#include <cstdint>

namespace sky {

class SdlContext {
public:
    // `subsystems` are SDL_INIT_* flags on top of the libraries (0 is enough for drawing
    // into a surface). Throws std::runtime_error with SDL's reason when one can't start.
    explicit SdlContext(uint32_t subsystems = 0);
    ~SdlContext();
    SdlContext(const SdlContext&) = delete;
    SdlContext& operator=(const SdlContext&) = delete;

private:
    uint32_t subsystems_;
};

}  // namespace sky

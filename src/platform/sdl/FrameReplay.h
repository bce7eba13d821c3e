#pragma once
// Screenshots. A window's back buffer is undefined once presented, so a window keeps the draws
// of its last frame and a screenshot draws them again off screen; a canvas in memory is its
// own picture. Either becomes a PNG, in a file or in memory.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <variant>
#include <vector>

#include "platform/render/Renderer.h"

namespace sky {

struct Frame {
    Color clear;
    float pixelsPerUnit = 1;
    std::vector<std::variant<SpriteDraw, TextDraw>> draws;
};

class FrameReplay {
public:
    void beginFrame(Color clear, float pixelsPerUnit);
    void add(const SpriteDraw& d) { current_.draws.emplace_back(d); }
    void add(const TextDraw& d) { current_.draws.emplace_back(d); }
    void endFrame();

    // The last presented frame in a surface of its own, drawn again by `replay` into a
    // texture of the screen's size; null when it can't be read. The caller frees it.
    SDL_Surface* lastFrame(SDL_Renderer* renderer, const std::function<void(const Frame&)>& replay) const;

private:
    Frame current_, last_;
    bool hasLast_ = false;
};

// False when the file can't be written whole.
bool writePng(SDL_Surface* surface, const std::filesystem::path& file);
// Empty when it can't be encoded.
std::vector<uint8_t> encodePng(SDL_Surface* surface);

}  // namespace sky

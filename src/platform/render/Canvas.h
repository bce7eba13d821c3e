#pragma once
// A renderer that draws into memory and can write what it drew: headless screenshots.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/render/Renderer.h"

namespace sky {

class Canvas : public Renderer {
public:
    // Writes the last finished frame as a PNG; false when it can't.
    virtual bool savePng(const std::filesystem::path& file) = 0;
    // The last finished frame as the bytes of a PNG file; empty when it can't.
    virtual std::vector<uint8_t> encodePng() = 0;
};

}  // namespace sky

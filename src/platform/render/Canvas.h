#pragma once
// A renderer that draws into memory and can write what it drew: headless screenshots.
#include <filesystem>

#include "platform/render/Renderer.h"

namespace sky {

class Canvas : public Renderer {
public:
    // Writes the last finished frame as a PNG; false when it can't.
    virtual bool savePng(const std::filesystem::path& file) = 0;
};

}  // namespace sky

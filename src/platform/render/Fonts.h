#pragma once
// The font files text is drawn with: the game's own first, then those that draw what it lacks
// (other scripts, symbols). Each platform finds them its own way: Fonts.cpp takes Debian's font
// packages on the desktop, platform/web/Fonts.cpp the font packed with the art for the page.
#include <filesystem>
#include <vector>

namespace sky {

// Only files that are there; empty when none is.
std::vector<std::filesystem::path> fontFiles(const std::filesystem::path& assetDir);

}  // namespace sky

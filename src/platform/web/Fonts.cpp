#include "platform/render/Fonts.h"

#include <system_error>

namespace sky {

// A page has no system fonts to read: the build packs the game's font with the art, cut to
// Latin, Greek and Cyrillic letters and punctuation (cmake/Web.cmake). The fallbacks of the
// desktop (whole other scripts, emoji) would weigh more than the rest of the site together, so
// an app name in another script shows only its letters of these.
std::vector<std::filesystem::path> fontFiles(const std::filesystem::path& assetDir) {
    const std::filesystem::path font = assetDir / "fonts" / "DejaVuSans-Bold.ttf";
    std::error_code ec;
    if (std::filesystem::is_regular_file(font, ec)) return {font};
    return {};
}

}  // namespace sky

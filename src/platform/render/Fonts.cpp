#include "platform/render/Fonts.h"

#include <system_error>

namespace sky {

std::vector<std::filesystem::path> fontFiles(const std::filesystem::path&) {
    // Debian's fonts-dejavu-core puts them here; bold reads best at a child's distance. A
    // character it lacks is drawn by the first of the rest that has it.
    static const char* const kCandidates[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
        "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",  // emoji, drawn in one colour
    };
    std::vector<std::filesystem::path> found;
    for (const char* c : kCandidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(c, ec)) found.emplace_back(c);
    }
    return found;
}

}  // namespace sky

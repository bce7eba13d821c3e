/*
 * Finds the art folder by listing candidate paths and returning the first that is a directory.
 * assetFolder() feeds the search from the environment or, without an override, from the running
 * program's path.
 */
#include "platform/storage/AssetFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace sky {

std::filesystem::path findAssetFolder(const char* overrideValue, const std::filesystem::path& executable) {
    namespace fs = std::filesystem;
    std::vector<fs::path> candidates;
    if (overrideValue != nullptr && *overrideValue != '\0') {
        candidates.push_back(fs::absolute(overrideValue));
    } else {
        const fs::path dir = executable.parent_path();
        candidates.push_back(dir / "assets");
        candidates.push_back((dir / ".." / "share" / "skypop" / "assets").lexically_normal());
    }
    std::string looked;
    for (const fs::path& candidate : candidates) {
        // With an error code, a path that can't be examined counts as no folder instead of
        // throwing.
        std::error_code error;
        if (fs::is_directory(candidate, error)) return candidate;
        looked += (looked.empty() ? "" : ", ") + candidate.string();
    }
    // A single candidate can only have come from the override.
    std::string source = candidates.size() == 1 ? std::string(" (from ") + kAssetFolderVariable + ")" : "";
    throw std::runtime_error("the game's art is not where it should be; looked in " + looked + source);
}

std::filesystem::path assetFolder() {
    const char* overrideValue = std::getenv(kAssetFolderVariable);
    // Returns before runningProgram() is asked, so an override works even where that would throw.
    if (overrideValue != nullptr && *overrideValue != '\0') return findAssetFolder(overrideValue, {});
    return findAssetFolder(nullptr, runningProgram());
}

}  // namespace sky

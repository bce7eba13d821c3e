#include "platform/storage/DataFolder.h"

#include <cstdlib>
#include <system_error>

#if __has_include(<pwd.h>) && __has_include(<unistd.h>)
#include <pwd.h>
#include <unistd.h>
#include <vector>
#define SKY_HAS_PASSWD 1
#endif

namespace sky {

namespace {

// An environment variable counts only when it holds an absolute path: the XDG rules say relative
// values must be ignored, and a relative folder would move with the working directory.
std::filesystem::path absoluteFromEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return {};
    std::filesystem::path path(value);
    return path.is_absolute() ? path : std::filesystem::path{};
}

std::filesystem::path homeFolder() {
    if (auto home = absoluteFromEnv("HOME"); !home.empty()) return home;
#ifdef SKY_HAS_PASSWD
    // Launched without HOME (some kiosk and service setups): ask the account database instead.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
#endif
    return {};
}

}  // namespace

std::filesystem::path defaultDataFolder() {
    if (auto xdg = absoluteFromEnv("XDG_DATA_HOME"); !xdg.empty()) return xdg / "skypop";
    if (auto home = homeFolder(); !home.empty()) return home / ".local" / "share" / "skypop";
    // No home at all: the game should still start, so keep the data somewhere writable.
    std::error_code error;
    auto temp = std::filesystem::temp_directory_path(error);
    return (error ? std::filesystem::path("/tmp") : temp) / "skypop";
}

}  // namespace sky

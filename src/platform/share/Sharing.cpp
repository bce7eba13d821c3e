/*
 * Turns a post into a PNG file on disk and a result the player can read. share() runs a backend's
 * handOver(), turns its exceptions into a failed result, and remembers the posts that were handed
 * over. RecordingSharing does its part through savePicture(), which throws on failure and so
 * relies on share() to catch. picturesFolder() works out a destination from the user's
 * configuration, without creating it.
 */
#include "platform/share/Sharing.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "platform/log/Log.h"
#include "platform/time/LocalTime.h"

namespace sky {

namespace fs = std::filesystem;

namespace {

fs::path home() {
    const char* h = std::getenv("HOME");
    return h && *h ? fs::path(h) : fs::path("/");
}

// One line of user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Pictures" or an absolute path in quotes.
// Anything else is not a folder the file names (the format allows nothing else).
std::optional<fs::path> picturesLine(const std::string& line) {
    static const std::string key = "XDG_PICTURES_DIR=\"";
    // The key ends with the opening quote, so the length check rejects a line that stops there,
    // whose last character would otherwise pass for the closing quote.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') return std::nullopt;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // "$HOME/Pictures" drops six characters and leaves "Pictures"; a bare "$HOME" has only five,
    // hence the min. "$HOMER/x" fails the test on value[5].
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
        return home() / fs::path(value.substr(std::min<size_t>(value.size(), 6)));
    if (!value.empty() && value[0] == '/') return fs::path(value);
    return std::nullopt;
}

}  // namespace

ShareResult Sharing::share(const SharePost& post, Log& log) {
    ShareResult result;
    // Cleared before handOver(), so an answer given during that call belongs to this post and
    // survives.
    answer_.reset();
    try {
        result = handOver(post);
    } catch (const std::exception& e) {
        log.write(std::string("Could not share the picture: ") + e.what());
        result = {false, "", "The picture could not be saved."};
    }
    if (result.handedOver) shared_.push_back({result.picture, post.text});
    return result;
}

fs::path savePicture(const fs::path& folder, const std::vector<uint8_t>& png) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw std::runtime_error("can't make " + folder.string() + ": " + ec.message());
    std::string stamp;  // 2026-12-23T06:11:28 becomes 2026-12-23-061128
    for (char c : LocalTime::now().toIso())
        if (c != ':') stamp += c == 'T' ? '-' : c;
    for (int n = 1; n < 1000; ++n) {
        std::string name = "skypop-" + stamp;
        if (n > 1) name += '-' + std::to_string(n);
        const fs::path file = folder / (name + ".png");
        // "x": made here or not at all; a file of that name, whoever wrote it, is left alone.
        std::FILE* f = std::fopen(file.c_str(), "wbx");
        if (!f) {
            // Only a taken name moves on to the next number; any other error would repeat for each
            // name, so it ends the search.
            if (errno == EEXIST) continue;
            throw std::runtime_error("can't write " + file.string() + ": " + std::strerror(errno));
        }
        bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
        // fclose() writes out what is still buffered, so a full disk may show only here. It comes
        // first in the expression so that the file is closed even after a short write.
        ok = std::fclose(f) == 0 && ok;
        if (!ok) {
            fs::remove(file, ec);
            throw std::runtime_error("can't write " + file.string());
        }
        return file;
    }
    throw std::runtime_error("too many pictures of the same second in " + folder.string());
}

fs::path picturesFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const fs::path dirs = (config && *config ? fs::path(config) : home() / ".config") / "user-dirs.dirs";
    std::ifstream in(dirs);
    std::optional<fs::path> found;
    for (std::string line; std::getline(in, line);)
        if (auto p = picturesLine(line)) found = p;  // the last line of the key wins, as in a shell
    if (found) return *found;
    const char* env = std::getenv("XDG_PICTURES_DIR");
    if (env && *env == '/') return env;
    return home() / "Pictures";
}

ShareResult RecordingSharing::handOver(const SharePost& post) {
    const fs::path file = savePicture(folder_, post.png);
    return {true, file.string(), "Saved as " + file.filename().string() + "."};
}

}  // namespace sky

/*
 * Saves the shared picture to disk, puts its words on the clipboard, and builds the message that
 * tells the player how both went.
 */
#include "platform/sdl/SdlSharing.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace sky {

namespace {

// The folder as a person would write it: ~/Pictures/Skypop rather than /home/ann/Pictures/Skypop.
std::string shown(const std::filesystem::path& folder) {
    const char* home = std::getenv("HOME");
    const std::string f = folder.string();
    // The match must end at a folder boundary: with HOME=/home/ann, /home/anna/Pictures stays
    // whole, while /home/ann/Pictures becomes ~/Pictures.
    if (home && *home && f.rfind(home, 0) == 0 && (f.size() == std::strlen(home) || f[std::strlen(home)] == '/'))
        return std::string(1, '~').append(f, std::strlen(home));
    return f;
}

}  // namespace

ShareResult DesktopSharing::handOver(const SharePost& post) {
    const std::filesystem::path folder = folder_.empty() ? picturesFolder() / "Skypop" : folder_;
    const std::filesystem::path file = savePicture(folder, post.png);
    std::string message = "Picture saved in " + shown(folder) + " as " + file.filename().string() + ".";
    // The picture is written by now, so a failed copy changes only this sentence, not the rest of
    // the result.
    message += SDL_SetClipboardText(post.text.c_str()) == 0 ? " The words are copied: paste them beside it."
                                                            : " The words could not be copied.";
    return {true, file.string(), message};
}

}  // namespace sky

// The desktop's sharing with SDL's own clipboard: the picture as a file, the words ready to paste.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/log/Log.h"
#include "platform/sdl/SdlSharing.h"
#include "support/ReadAll.h"
#include "support/TestEngine.h"

namespace sky::test {
namespace {

TEST(DesktopSharing, SavesThePictureAndCopiesTheWords) {
    // The real clipboard under a display; SDL keeps the text itself without one.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const auto dir = makeTempDir();
    Log log;
    DesktopSharing sharing(dir / "Pictures" / "Skypop");
    const std::vector<uint8_t> png{0x89, 'P', 'N', 'G'};
    const ShareResult r = sharing.share({png, "I popped 42 in Skypop! My best is 57."}, log);
    ASSERT_TRUE(r.handedOver) << r.message;
    EXPECT_EQ(std::filesystem::path(r.picture).parent_path(), dir / "Pictures" / "Skypop");
    EXPECT_EQ(readAll(r.picture), std::string("\x89PNG"));
    char* copied = SDL_GetClipboardText();
    EXPECT_STREQ(copied, "I popped 42 in Skypop! My best is 57.");
    SDL_free(copied);
    EXPECT_NE(r.message.find(std::filesystem::path(r.picture).filename().string()), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("The words are copied"), std::string::npos) << r.message;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sky::test

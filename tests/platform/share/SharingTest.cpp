// Where shared pictures go: the user's pictures folder as the XDG user directories name it, and
// a new file every time, never over an earlier one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include "platform/log/Log.h"
#include "platform/share/Sharing.h"
#include "platform/time/LocalTime.h"
#include "support/KeptLines.h"
#include "support/ReadAll.h"
#include "support/TestEngine.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts them back after it.
class Environment {
public:
    void set(const char* name, const std::optional<std::string>& value) {
        // Only the first call for a name records its old value. The cases below set HOME over and
        // over, and the destructor must bring back what the process started with, not the folder
        // of the case before.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // The value is copied into a string because a later setenv may invalidate the pointer
            // getenv returned. A nullopt records that the variable was unset, which is not the
            // same as empty.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~Environment() {
        for (auto& [name, value] : saved_)
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class SharingTest : public ::testing::Test {
protected:
    SharingTest() : dir(makeTempDir()) {}
    ~SharingTest() override {
        // The clock is static, so a fixed time set by one test would otherwise carry over into the
        // next.
        LocalTime::setClock({});
        fs::remove_all(dir);
    }
    fs::path dir;
    // Members are destroyed after the destructor's body, so the variables point into dir until it
    // has been removed and get their old values back just after.
    Environment env;
};

TEST_F(SharingTest, TheXdgPicturesFolderIsFoundAsTheUserDirsFileNamesIt) {
    struct Case {
        const char* what;
        const char* file;  // user-dirs.dirs, or none
        const char* variable;
        const char* expected;  // under HOME unless absolute
    };
    const Case cases[] = {
        {"the file, under HOME", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", nullptr, "Bilder"},
        {"the file, absolute", "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"/srv/pics\"\n", "/elsewhere", "/srv/pics"},
        {"the file wins over the variable", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Fotos\"\n",
         "/elsewhere", "Fotos"},
        {"a line the format does not allow is passed over", "XDG_PICTURES_DIR=\"Relative\"\n", "/from/env", "/from/env"},
        {"no file: the variable", nullptr, "/from/env", "/from/env"},
        {"neither", nullptr, nullptr, "Pictures"},
    };
    for (const Case& c : cases) {
        const fs::path home = dir / "home", config = dir / "config";
        // Clears away the user-dirs.dirs of the case before, which the cases without a file would
        // otherwise read.
        fs::remove_all(config);
        fs::create_directories(config);
        env.set("HOME", home.string());
        env.set("XDG_CONFIG_HOME", config.string());
        env.set("XDG_PICTURES_DIR", c.variable ? std::optional<std::string>(c.variable) : std::nullopt);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // picturesFolder() looks for it.
        if (c.file) std::ofstream(config / "user-dirs.dirs") << c.file;
        // "/srv/pics" is expected as it stands, while "Bilder" becomes home/Bilder.
        const fs::path expected = c.expected[0] == '/' ? fs::path(c.expected) : home / c.expected;
        EXPECT_EQ(picturesFolder(), expected) << c.what;
    }
    // Without XDG_CONFIG_HOME the file is looked for in ~/.config.
    env.set("XDG_CONFIG_HOME", std::nullopt);
    // XDG_PICTURES_DIR is still unset from the last case, so "Kuvat" can only come from this file.
    fs::create_directories(dir / "home" / ".config");
    std::ofstream(dir / "home" / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Kuvat\"\n";
    EXPECT_EQ(picturesFolder(), dir / "home" / "Kuvat");
}

TEST_F(SharingTest, APictureNeverGoesOverAnEarlierOne) {
    // With the clock held at 06:11:28, every save wants the same name,
    // skypop-2026-12-23-061128.png, and has to find a free one.
    LocalTime::setClock([] { return LocalTime::fromFields(2026, 12, 23, 6, 11, 28); });
    const fs::path folder = dir / "Pictures" / "Skypop";
    fs::create_directories(folder);
    std::ofstream(folder / "skypop-2026-12-23-061128.png") << "the user's own";
    std::vector<fs::path> saved;
    // Each picture is two bytes of its own number, so the contents tell which save wrote a file.
    // The plain name is taken by the user's file, so the three saves get -2, -3 and -4.
    for (uint8_t n = 1; n <= 3; ++n) saved.push_back(savePicture(folder, {n, n}));
    EXPECT_EQ(saved, (std::vector<fs::path>{folder / "skypop-2026-12-23-061128-2.png", folder / "skypop-2026-12-23-061128-3.png",
                                            folder / "skypop-2026-12-23-061128-4.png"}));
    EXPECT_EQ(readAll(folder / "skypop-2026-12-23-061128.png"), "the user's own");
    EXPECT_EQ(readAll(saved[2]), std::string("\3\3", 2));
}

TEST_F(SharingTest, OnlyAPostThatWasHandedOverIsRecorded) {
    Log log;
    KeptLines kept(log);
    RecordingSharing fine(dir / "shared");
    ShareResult r = fine.share({{1, 2, 3}, "words"}, log);
    EXPECT_TRUE(r.handedOver);
    ASSERT_EQ(fine.shared().size(), 1u);
    EXPECT_EQ(fine.shared()[0].picture, r.picture);
    EXPECT_EQ(fine.shared()[0].text, "words");

    // A plain file in the place of a parent folder makes saving fail for any user, even one whom
    // folder permissions would not stop.
    std::ofstream(dir / "a file") << "not a folder";
    RecordingSharing broken(dir / "a file" / "shared");
    r = broken.share({{1}, "words"}, log);
    EXPECT_FALSE(r.handedOver);
    EXPECT_EQ(r.message, "The picture could not be saved.");
    EXPECT_TRUE(broken.shared().empty());
    // One line for both posts: the failed one is logged, and the successful one before it must add
    // nothing.
    ASSERT_EQ(kept.lines().size(), 1u);
    EXPECT_TRUE(kept.lines()[0].starts_with("Could not share the picture: ")) << kept.lines()[0];
}

}  // namespace
}  // namespace sky::test

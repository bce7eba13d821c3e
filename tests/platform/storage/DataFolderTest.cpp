/*
 * Checks that defaultDataFolder follows an absolute XDG_DATA_HOME and falls back to .local/share
 * under HOME when that variable is unset, empty or relative.
 */
#include "platform/storage/DataFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Puts an environment variable back the way it was.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : name_(name) {
        // The old text is copied because setenv and unsetenv may invalidate the pointer from
        // getenv. An empty old_ means the variable was unset, which is not the same as set to an
        // empty string.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvOverride() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    // Kept as a bare pointer, so the name must outlive the object, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataFolderTest, DefaultFolderHonoursXdgDataHome) {
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* expected;
    };
    const Case cases[] = {
        {"/srv/xdg", "/srv/xdg/skypop"},
        {"/srv/xdg/", "/srv/xdg/skypop"},
        {nullptr, "/home/kid/.local/share/skypop"},
        {"", "/home/kid/.local/share/skypop"},
        {"relative/share", "/home/kid/.local/share/skypop"},
    };
    const EnvOverride home("HOME", "/home/kid");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg != nullptr ? c.xdg : "(unset)");
        // Built anew each round, so one case is undone before the next is set.
        const EnvOverride xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(sky::defaultDataFolder(), fs::path(c.expected));
    }
}

}  // namespace

#pragma once
// Runs the built program, as a user or a script would, in a temporary folder of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "support/ReadAll.h"
#include "support/TestEngine.h"

namespace sky::test {

// A window of the program drawn without GL, for tests that open one under a display: the GL
// driver keeps memory of its own that the sanitizer build would count against the game.
inline constexpr const char* kSoftwareWindow = "SDL_FRAMEBUFFER_ACCELERATION=0 SDL_RENDER_DRIVER=software";

class ProgramRun : public ::testing::Test {
protected:
    ProgramRun() : dir(makeTempDir()) {}
    ~ProgramRun() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Runs skypop with the arguments; returns its exit status. Output goes to dir/out.
    // Headless runs need no display; without one, the X and D-Bus libraries that a display
    // pulls in (and their leaks, which the sanitizer build would count) stay out of the run.
    int run(const std::string& args) {
        std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(SKYPOP_BINARY) + " " + args + " >" +
                          (dir / "out").string() + " 2>" + (dir / "err").string();
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
    std::string err() { return readAll(dir / "err"); }
    // The text with each DIR replaced by the test's folder.
    std::string inDir(std::string text) {
        for (size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir.string());
        return text;
    }
    std::filesystem::path dir;
};

}  // namespace sky::test

// Something other than a file where the game keeps one of its own (a named pipe, a device)
// is refused with a message, and the game plays on: opening it used to wait for ever.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include "support/ProgramRun.h"

namespace sky::test {
namespace {

using ::testing::HasSubstr;

struct Stored {
    const char* name;
    const char* args;  // DIR is the test's folder, the data folder DIR/d
    int status;
    const char* where;  // "err" or "log"
};

class StoredFiles : public ProgramRun, public ::testing::WithParamInterface<Stored> {};

TEST_P(StoredFiles, APipeInTheirPlaceIsRefusedAndTheGamePlaysOn) {
    const Stored& s = GetParam();
    const bool window = std::string(s.args).find("--headless") == std::string::npos;
    // A window keeps its log only once there is a display: with none it writes nothing at all.
    if (window && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    std::filesystem::create_directories(dir / "d");
    ASSERT_EQ(::mkfifo((dir / "d" / s.name).c_str(), 0644), 0);
    write("s.txt", "0.3 tap-object StartButton\n0.6 tap-object ChallengeButton\n1 quit\n");
    // Bounded, so the fault shows as a failure rather than a test that never ends; a window is
    // closed after two seconds as a desktop closes it, and draws in software (the GL driver a
    // display loads keeps memory that the sanitizer build would count against the game). The
    // X libraries SDL loads and unloads again may still leave a block that the leak check can
    // only place in "<unknown module>": what this test asks is the exit, not that.
    const std::string cmd = (window ? "timeout --preserve-status -s TERM 2 env ASAN_OPTIONS=detect_leaks=0 " +
                                          std::string(kSoftwareWindow) + " "
                                    : "timeout 30 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") +
                            std::string(SKYPOP_BINARY) + " " + inDir(s.args) + " >" + (dir / "out").string() + " 2>" +
                            (dir / "err").string();
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), s.status) << err();
    EXPECT_THAT(readAll(dir / s.where), HasSubstr(std::string(s.name) + " is not a regular file"));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "d" / s.name).c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "left as it was";
}

constexpr const char* kPlay = "--headless --seconds 5 --script DIR/s.txt --data-dir DIR/d --log DIR/log";

INSTANTIATE_TEST_SUITE_P(Cases, StoredFiles,
                         ::testing::Values(Stored{"analytics.jsonl", kPlay, 0, "log"}, Stored{"settings.db", kPlay, 0, "err"},
                                           Stored{"settings.db-wal", kPlay, 0, "err"},
                                           // A window keeps its log.
                                           Stored{"skypop.log", "--scene Main --size 90x160 --data-dir DIR/d", 0, "err"}),
                         [](const auto& p) {
                             std::string name = p.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace sky::test

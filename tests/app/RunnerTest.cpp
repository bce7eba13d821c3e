// The program itself, run headless as a user or a script would run it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "app/Script.h"
#include "app/CommandLine.h"
#include "support/CaseName.h"
#include "support/TestEngine.h"

namespace sky::test {
namespace {

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Runner : public ::testing::Test {
protected:
    Runner() : dir(makeTempDir()) {}
    ~Runner() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Runs skypop with the arguments; returns its exit status. Output goes to dir/out.
    int run(const std::string& args) {
        std::string cmd = std::string(SKYPOP_BINARY) + " " + args + " >" + (dir / "out").string() + " 2>" +
                          (dir / "err").string();
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
    std::string err() { return readFile(dir / "err"); }
    std::filesystem::path dir;
};

TEST_F(Runner, TheSameSeedAndScriptGiveTheSameRun) {
    // Each run writes its own files, so a second run can't pass by finding the first one's.
    auto runOnce = [&](const std::string& n) {
        auto script = write("play" + n + ".txt",
                            "# dismiss the overlay, then pop whatever comes\n"
                            "0.5 tap 0.5 0.5\n"
                            "3 tap-tag balloon\n3.5 tap-tag balloon\n4 tap-tag balloon\n"
                            "5 dump-state " + (dir / ("mid" + n + ".json")).string() + "\n");
        return run("--headless --seconds 8 --seed 11 --script " + script.string() + " --data-dir " +
                   (dir / ("d" + n)).string() + " --log " + (dir / ("l" + n)).string() + " --dump-state " +
                   (dir / ("s" + n + ".json")).string());
    };
    ASSERT_EQ(runOnce("1"), 0) << err();
    ASSERT_EQ(runOnce("2"), 0) << err();
    EXPECT_EQ(readFile(dir / "mid1.json"), readFile(dir / "mid2.json"));
    EXPECT_NE(readFile(dir / "mid1.json").find("\"frame\": 300"), std::string::npos) << "the mid-run dump is of frame 300";
    std::string dump = readFile(dir / "s1.json");
    EXPECT_EQ(dump, readFile(dir / "s2.json"));
    EXPECT_EQ(readFile(dir / "l1"), readFile(dir / "l2"));
    EXPECT_NE(dump.find("\"gameState\": \"Playing\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"msLoad\": 1"), std::string::npos) << "the end of a run is a quit";
    EXPECT_EQ(readFile(dir / "l1").substr(0, 8), "Playing\n");
}

TEST_F(Runner, ScriptTapsPopBalloonsAndQuitEndsTheRun) {
    auto script = write("s.txt", "0.2 tap 0.5 0.5\n2.5 tap-tag balloon\n3 quit\n9 tap 0.5 0.5\n");
    ASSERT_EQ(run("--headless --seconds 20 --script " + script.string() + " --data-dir " + (dir / "d").string() +
                  " --dump-state " + (dir / "s.json").string()), 0) << err();
    std::string dump = readFile(dir / "s.json");
    EXPECT_NE(dump.find("\"score\": 5"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"frame\": 180"), std::string::npos) << "quit at 3 s ended the run";
}

struct BadInput {
    const char* name;
    const char* args;
    const char* scriptText;  // written to bad.txt when not null
    const char* message;
};

class RunnerBadInput : public Runner, public ::testing::WithParamInterface<BadInput> {};

TEST_P(RunnerBadInput, EndsWithStatusTwoNamingThePlaceAndTouchesNothing) {
    const auto c = GetParam();
    if (c.scriptText) write("bad.txt", c.scriptText);
    std::string args = c.args;
    for (size_t at; (at = args.find("DIR")) != std::string::npos;) args.replace(at, 3, dir.string());
    EXPECT_EQ(run(args + " --data-dir " + (dir / "data").string()), 2);
    EXPECT_NE(err().find(c.message), std::string::npos) << err();
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunnerBadInput,
    ::testing::Values(BadInput{"UnknownOption", "--headless --seconds 1 --bogus", nullptr, "unknown option '--bogus'"},
                      BadInput{"ScriptLineMissingANumber", "--headless --seconds 1 --script DIR/bad.txt", "1 tap 0.5\n", "bad.txt:1:"},
                      BadInput{"ScriptTimeNotANumber", "--headless --seconds 1 --script DIR/bad.txt", "# ok\n\nx tap 1 1\n", "bad.txt:3:"},
                      BadInput{"ScriptUnknownCommand", "--headless --seconds 1 --script DIR/bad.txt", "1 fly 1 1\n", "unknown command 'fly'"},
                      BadInput{"MissingScript", "--headless --seconds 1 --script DIR/none.txt", nullptr, "none.txt: no such file"},
                      BadInput{"MissingConfig", "--headless --seconds 1 --config DIR/none.json", nullptr, "none.json: no such file"},
                      BadInput{"FpsNotANumber", "--headless --seconds 1 --fps zero", nullptr, "--fps"},
                      BadInput{"NoLength", "--headless", nullptr, "needs --seconds"},
                      BadInput{"UnknownScene", "--headless --frames 3 --scene Nowhere", nullptr, "unknown scene 'Nowhere'"}),
    CaseName());

TEST(ScriptParse, ReadsEveryCommandAndKeepsFileOrderForEqualTimes) {
    auto cmds = parseScript("2 quit\n1 tap 0.1 0.9 # comment\n1 press 0 0\n1.5 tap-object Arrow\n"
                            "1.5 tap-tag balloon\n1.5 screenshot a.png\n1.5 dump-state b.json\n1 release 1 1\n",
                            "s");
    using K = ScriptCommand::Kind;
    std::vector<K> kinds;
    for (auto& c : cmds) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::Tap, K::Press, K::Release, K::TapObject, K::TapTag, K::Screenshot,
                                     K::DumpState, K::Quit}));
    EXPECT_FLOAT_EQ(cmds[0].y, 0.9f);
    EXPECT_EQ(cmds[3].text, "Arrow");
    EXPECT_THROW(parseScript("1 screenshot a.jpg\n", "s"), UsageError);
    EXPECT_THROW(parseScript("-1 quit\n", "s"), UsageError);
    EXPECT_THROW(parseScript("1 quit now\n", "s"), UsageError);
}

}  // namespace
}  // namespace sky::test

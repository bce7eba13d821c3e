// The program itself, run headless as a user or a script would run it.
#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/Script.h"
#include "app/CommandLine.h"
#include "app/Config.h"
#include "app/Files.h"
#include "support/CaseName.h"
#include "support/ProgramRun.h"
#include "support/ReadAll.h"

namespace sky::test {
namespace {

using Runner = ProgramRun;

TEST_F(Runner, TheSameSeedAndScriptGiveTheSameRun) {
    // Each run writes its own files, so a second run can't pass by finding the first one's.
    auto runOnce = [&](const std::string& n) {
        auto script = write("play" + n + ".txt",
                            "# dismiss the overlay, then pop whatever comes\n"
                            "0.5 tap 0.5 0.5\n"
                            "3 tap-tag balloon\n3.5 tap-tag balloon\n4 tap-tag balloon\n"
                            "5 dump-state " + (dir / ("mid" + n + ".json")).string() + "\n");
        return run("--headless --scene Main --seconds 8 --seed 11 --script " + script.string() + " --data-dir " +
                   (dir / ("d" + n)).string() + " --log " + (dir / ("l" + n)).string() + " --dump-state " +
                   (dir / ("s" + n + ".json")).string());
    };
    ASSERT_EQ(runOnce("1"), 0) << err();
    ASSERT_EQ(runOnce("2"), 0) << err();
    EXPECT_EQ(readAll(dir / "mid1.json"), readAll(dir / "mid2.json"));
    EXPECT_NE(readAll(dir / "mid1.json").find("\"frame\": 300"), std::string::npos) << "the mid-run dump is of frame 300";
    std::string dump = readAll(dir / "s1.json");
    EXPECT_EQ(dump, readAll(dir / "s2.json"));
    EXPECT_EQ(readAll(dir / "l1"), readAll(dir / "l2"));
    EXPECT_NE(dump.find("\"gameState\": \"Playing\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"msLoad\": 1"), std::string::npos) << "the end of a run is a quit";
    EXPECT_EQ(readAll(dir / "l1").substr(0, 8), "Playing\n");
}

TEST_F(Runner, ScriptTapsPopBalloonsAndQuitEndsTheRun) {
    auto script = write("s.txt", "0.2 tap 0.5 0.5\n2.5 tap-tag balloon\n3 quit\n9 tap 0.5 0.5\n");
    ASSERT_EQ(run("--headless --scene Main --seconds 20 --script " + script.string() + " --data-dir " + (dir / "d").string() +
                  " --dump-state " + (dir / "s.json").string()), 0) << err();
    std::string dump = readAll(dir / "s.json");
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
    if (c.scriptText) write("bad.txt", inDir(c.scriptText));
    const std::string args = inDir(c.args);
    EXPECT_EQ(run(args + " --data-dir " + (dir / "data").string()), 2);
    EXPECT_NE(err().find(c.message), std::string::npos) << err();
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));
    EXPECT_EQ(err().find('\x1b'), std::string::npos) << "control bytes reach the terminal only escaped";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunnerBadInput,
    ::testing::Values(BadInput{"UnknownOption", "--headless --seconds 1 --bogus", nullptr, "unknown option '--bogus'"},
                      BadInput{"ScriptLineWithoutY", "--headless --seconds 1 --script DIR/bad.txt", "1 tap 0.5\n", "bad.txt:1:"},
                      BadInput{"ScriptTimeNotANumber", "--headless --seconds 1 --script DIR/bad.txt", "# ok\n\nx tap 1 1\n", "bad.txt:3:"},
                      BadInput{"TapRightOfTheView", "--headless --seconds 1 --script DIR/bad.txt", "1 tap 2 0.5\n", "bad.txt:1: 'tap'"},
                      BadInput{"PressBelowTheView", "--headless --seconds 1 --script DIR/bad.txt", "1 press 0.5 -0.01\n", "bad.txt:1: 'press'"},
                      BadInput{"ConfigAdServiceNotWeb", "--headless --frames 3 --config DIR/bad.txt", "{\"adServiceBaseUrl\": \"ftp://x\"}",
                               "bad.txt: 'adServiceBaseUrl': 'ftp://x' is not an http or https address"},
                      BadInput{"AdServicePortTooHigh", "--headless --frames 3 --ad-service http://127.0.0.1:99999", nullptr,
                               "--ad-service: 'http://127.0.0.1:99999'"},
                      BadInput{"AdServicePortZero", "--headless --frames 3 --ad-service http://127.0.0.1:0/ads", nullptr, "--ad-service: "},
                      BadInput{"AdServicePortNotANumber", "--headless --frames 3 --ad-service http://[::1]:8o80", nullptr, "--ad-service: "},
                      BadInput{"ConfigAdServicePortTooHigh", "--headless --frames 3 --config DIR/bad.txt",
                               "{\"adServiceBaseUrl\": \"https://example.com:65536\"}", "bad.txt: 'adServiceBaseUrl'"},
                      BadInput{"AppIdWithAQuery", "--headless --frames 3 --config DIR/bad.txt", "{\"appId\": \"a&id=b\"}",
                               "bad.txt: 'appId' may hold only letters, digits and -._~, not a '.' first"},
                      BadInput{"AppIdWithASpace", "--headless --frames 3 --config DIR/bad.txt", "{\"appId\": \"sky pop\"}", "bad.txt: 'appId'"},
                      BadInput{"AppIdNotAscii", "--headless --frames 3 --config DIR/bad.txt", "{\"appId\": \"sk\u00fdpop\"}", "bad.txt: 'appId'"},
                      BadInput{"ConfigAdServiceWithoutHost", "--headless --frames 3 --config DIR/bad.txt", "{\"adServiceBaseUrl\": \"https://\"}",
                               "bad.txt: 'adServiceBaseUrl'"},
                      BadInput{"ScriptUnknownCommand", "--headless --seconds 1 --script DIR/bad.txt", "1 fly 1 1\n", "unknown command 'fly'"},
                      BadInput{"ScriptMissing", "--headless --seconds 1 --script DIR/none.txt", nullptr, "none.txt: no such file"},
                      BadInput{"ConfigMissing", "--headless --seconds 1 --config DIR/none.json", nullptr, "none.json: no such file"},
                      BadInput{"ConfigIsAFolder", "--headless --seconds 1 --config DIR", nullptr, ": is a folder"},
                      BadInput{"ScriptIsAFolder", "--headless --seconds 1 --script DIR", nullptr, ": is a folder"},
                      BadInput{"ConfigEndless", "--headless --frames 3 --config /dev/zero", nullptr, "/dev/zero: is over the limit of"},
                      BadInput{"ScriptEndless", "--headless --frames 3 --script /dev/zero", nullptr, "/dev/zero: is over the limit of"},
                      BadInput{"FpsNotANumber", "--headless --seconds 1 --fps zero", nullptr, "--fps"},
                      BadInput{"NoLength", "--headless", nullptr, "needs --seconds"},
                      BadInput{"UnknownScene", "--headless --frames 3 --scene Nowhere", nullptr, "--scene: 'Nowhere' is not a scene"},
                      BadInput{"OverlayScene", "--headless --frames 3 --scene ZebAdsConfirm", nullptr, "--scene: 'ZebAdsConfirm' is not a scene"},
                      BadInput{"FullScreenAdScene", "--headless --frames 3 --scene ZebFullScreenAd", nullptr, "--scene: 'ZebFullScreenAd'"},
                      BadInput{"ConfigNumberTooLarge", "--headless --frames 3 --config DIR/bad.txt", "{\"appId\": 1e400}", "bad.txt: not valid JSON"},
                      BadInput{"ConfigReadError", "--headless --frames 3 --config /proc/self/mem", nullptr, "mem: cannot be read"},
                      BadInput{"ScriptReadError", "--headless --frames 3 --script /proc/self/mem", nullptr, "mem: cannot be read"},
                      BadInput{"SecondsOutOfRange", "--headless --seconds 1e18", nullptr, "--seconds: a run of more than"},
                      BadInput{"FramesOutOfRange", "--headless --frames 99999999999", nullptr, "--frames: a run of more than"},
                      BadInput{"EmptyDataDir", "--headless --frames 3 --data-dir ''", nullptr, "--data-dir: needs a folder name"},
                      BadInput{"DumpIntoAFolder", "--headless --frames 3 --dump-state DIR", nullptr, "--dump-state: " },
                      BadInput{"DumpIntoAMissingFolder", "--headless --frames 3 --dump-state DIR/none/s.json", nullptr, "its folder does not exist"},
                      BadInput{"LogIntoAMissingFolder", "--headless --frames 3 --log DIR/none/log", nullptr, "--log: "},
                      BadInput{"ScreenshotIntoAMissingFolder", "--headless --frames 3 --script DIR/bad.txt", "# shot\n1 screenshot DIR/none/a.png\n",
                               "bad.txt:2: screenshot"},
                      BadInput{"ScriptDumpIntoAFolder", "--headless --frames 3 --script DIR/bad.txt", "1 dump-state DIR\n", "bad.txt:1: dump-state"},
                      BadInput{"ControlBytesEscaped", "--headless --frames 3 --script DIR/bad.txt", "1 tap\x1b[2J 1 1\n", "'tap\\x1b[2J'"}),
    [](const ::testing::TestParamInfo<BadInput>& param) { return std::string(param.param.name); });

TEST_F(Runner, AnAppIdIsTakenUpTo64CharactersOfLettersDigitsAndMarks) {
    const std::string longest(64, 'a');
    struct Case {
        std::string id;
        int status;
    };
    for (const Case& c : {Case{"Sky-pop_2.0~beta", 0}, Case{longest, 0}, Case{longest + "a", 2}, Case{std::string(900000, 'a'), 2}}) {
        write("c.json", "{\"appId\": \"" + c.id + "\"}");
        EXPECT_EQ(run("--headless --frames 3 --data-dir " + (dir / "data").string() + " --config " + (dir / "c.json").string()),
                  c.status) << c.id.size() << err();
        if (c.status == 2) {
            EXPECT_NE(err().find("'appId' may be at most 64 characters"), std::string::npos) << err();
        }
    }
}

// A script or configuration far past any honest size (sparse, so the test writes nothing) is
// refused by its size, and a named pipe with no writer reads as empty instead of waiting forever.
TEST_F(Runner, HugeFilesAreRefusedAndPipesWithoutAWriterReadAsEmpty) {
    const auto huge = dir / "huge";
    std::ofstream(huge).put('\n');
    std::filesystem::resize_file(huge, std::uintmax_t(1) << 30);
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string args;
        int status;
        const char* message;
    };
    for (const Case& c : {Case{"--script " + huge.string(), 2, "huge: is over the limit of 1048576 bytes"},
                          Case{"--config " + huge.string(), 2, "huge: is over the limit of 1048576 bytes"},
                          Case{"--script " + (dir / "pipe").string(), 0, ""},
                          Case{"--config " + (dir / "pipe").string(), 2, "pipe: not valid JSON"}}) {
        EXPECT_EQ(run("--headless --frames 3 --data-dir " + (dir / "data").string() + " " + c.args), c.status) << c.args << err();
        EXPECT_NE(err().find(c.message), std::string::npos) << err();
    }
}

// Refused runs must leave a data folder exactly as they found it, even when an output names its
// settings file.
TEST_F(Runner, HelpAndVersionPrintAndSucceed) {
    for (const char* flag : {"--help", "-h", "--version"}) {
        EXPECT_EQ(run(std::string(flag) + " --data-dir " + (dir / "data").string()), 0) << flag;
        EXPECT_EQ(err(), "");
        EXPECT_FALSE(std::filesystem::exists(dir / "data"));
    }
    EXPECT_EQ(readAll(dir / "out"), "skypop " SKYPOP_VERSION_TEXT "\n");
    ASSERT_EQ(run("--help"), 0);
    // What a player needs to start it without the README at hand.
    const std::string help = readAll(dir / "out");
    EXPECT_EQ(help.rfind("usage: skypop", 0), 0u) << help;
    for (const char* told : {"Home", "Level", "Main", "16 to 16384", "Escape", "F11", "XDG_DATA_HOME", "SKYPOP_ASSETS"})
        EXPECT_NE(help.find(told), std::string::npos) << told;
}

TEST_F(Runner, RefusedRunsLeaveTheSettingsAlone) {
    const std::string data = (dir / "data").string();
    ASSERT_EQ(run("--headless --frames 3 --data-dir " + data), 0) << err();
    const std::string before = readAll(dir / "data" / "settings.db");
    ASSERT_FALSE(before.empty());
    for (const std::string& args : {"--log " + data + "/settings.db --scene Nope", "--log " + data + "/settings.db",
                                    "--dump-state " + data + "/settings.db-wal", "--log " + dir.string() + "/l --bogus"}) {
        EXPECT_EQ(run("--headless --frames 3 --data-dir " + data + " " + args), 2) << args;
        EXPECT_EQ(readAll(dir / "data" / "settings.db"), before) << args;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "l"));
}

struct FailingWrite {
    const char* name;
    const char* args;
    const char* scriptText;
    const char* message;
};

class RunnerFailingWrite : public Runner, public ::testing::WithParamInterface<FailingWrite> {};

// /dev/full takes the open and refuses the write, like a disk that fills up during the run.
TEST_P(RunnerFailingWrite, EndsTheRunWithStatusTwoNamingThePlace) {
    const auto c = GetParam();
    std::filesystem::create_symlink("/dev/full", dir / "full.png");
    write("s.txt", inDir(c.scriptText));
    const std::string args = inDir(c.args);
    EXPECT_EQ(run("--headless --scene Main --seconds 2 --script " + (dir / "s.txt").string() + " --data-dir " +
                  (dir / "data").string() + " " + args), 2);
    EXPECT_NE(err().find(c.message), std::string::npos) << err();
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunnerFailingWrite,
    ::testing::Values(FailingWrite{"ScriptDump", "", "0.5 tap 0.5 0.5\n1 dump-state /dev/full\n", "s.txt:2: dump-state: /dev/full"},
                      FailingWrite{"Screenshot", "", "1 screenshot DIR/full.png\n", "s.txt:1: screenshot"},
                      FailingWrite{"FinalDump", "--dump-state /dev/full", "", "--dump-state: /dev/full: cannot be written"},
                      FailingWrite{"Log", "--log /dev/full", "", "--log: /dev/full: cannot be written"}),
    [](const ::testing::TestParamInfo<FailingWrite>& param) { return std::string(param.param.name); });

TEST_F(Runner, SettingsThatCannotBeKeptAreSaidOnceOnStandardError) {
    write("file", "in the way");
    auto script = write("s.txt", "0.5 tap 0.5 0.5\n2 tap-tag balloon\n2.5 tap-tag balloon\n");
    ASSERT_EQ(run("--headless --scene Main --seconds 4 --script " + script.string() + " --data-dir " +
                  (dir / "file" / "d").string()), 0);
    const std::string text = err();
    EXPECT_NE(text.find("cannot be kept"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(Runner, ARecordBeyondWhatTheGameCountsReadsAsTheLargestIntAndStays) {
    const std::filesystem::path data = dir / "data";
    ASSERT_EQ(run("--headless --frames 3 --data-dir " + data.string()), 0);
    auto exec = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& row = {}) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data / "settings.db").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW) row(st);
        sqlite3_finalize(st);
        sqlite3_close(db);
    };
    exec("INSERT INTO settings VALUES ('MaxScore', 99999999999)");
    exec("DELETE FROM settings WHERE key = 'msLoad'");  // no interstitial over the game at start
    write("s.txt", "0.2 tap 0.5 0.5\n2.5 tap-tag balloon\n3 tap-tag balloon\n3.5 tap-tag balloon\n");
    ASSERT_EQ(run("--headless --scene Main --seconds 4 --script " + (dir / "s.txt").string() + " --data-dir " +
                  data.string() + " --dump-state " + (dir / "s.json").string()),
              0)
        << err();
    const auto dump = nlohmann::json::parse(readAll(dir / "s.json"));
    EXPECT_GT(dump["game"]["score"], 0) << "a record was played for";
    EXPECT_EQ(dump["game"]["maxScore"], INT_MAX);
    EXPECT_TRUE(dump["settings"].contains("MaxScore")) << dump["settings"];
    long long stored = 0;
    exec("SELECT value FROM settings WHERE key = 'MaxScore'", [&](sqlite3_stmt* st) { stored = sqlite3_column_int64(st, 0); });
    EXPECT_EQ(stored, 99999999999LL) << "the record is never lowered";
}

// Root reads and writes anything, so the read-only folder is tried as an unprivileged user.
TEST_F(Runner, AReadOnlyDataFolderIsReadAndSaidOnce) {
    const std::filesystem::path data = dir / "data";
    ASSERT_EQ(run("--headless --frames 3 --data-dir " + data.string()), 0);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data / "settings.db").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "INSERT INTO settings VALUES ('MaxScore', 1655)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    std::string as;
    if (geteuid() == 0) {
        if (std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv to drop root with";
        as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    namespace fs = std::filesystem;
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(data / "settings.db", fs::perms::owner_read | fs::perms::others_read);
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory(dir / "open");
    fs::permissions(dir / "open", fs::perms::all);
    // No display, as in run(): the sanitizer's summary of the display libraries would be one more line.
    const std::string cmd = as + "env -u DISPLAY -u WAYLAND_DISPLAY " + SKYPOP_BINARY +
                            " --headless --scene Main --seconds 1 --data-dir " + data.string() + " --dump-state " +
                            (dir / "open" / "s.json").string() + " 2>" + (dir / "open" / "err").string();
    const int status = std::system(cmd.c_str());
    fs::permissions(data, fs::perms::owner_all);
    const std::string text = readAll(dir / "open" / "err");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_NE(readAll(dir / "open" / "s.json").find("\"maxScore\": 1655"), std::string::npos);
    EXPECT_NE(text.find("cannot be kept"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(Runner, WithNoDisplayTheWindowBuildSaysSoAndWritesNothing) {
    const std::string data = (dir / "data").string();
    for (const char* driver : {"", "SDL_VIDEODRIVER= "}) {
        const std::string args = std::string("-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") + driver;
        const std::string cmd = "timeout 10 env " + args + SKYPOP_BINARY + " --scene Main --data-dir " + data + " 2>" +
                                (dir / "err").string();
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3) << "no display, whatever an empty SDL_VIDEODRIVER says: " << driver << err();
        EXPECT_NE(err().find("no display"), std::string::npos) << err();
        EXPECT_FALSE(std::filesystem::exists(data)) << "no settings, no log";
    }
}

// Needs a display: a window run logs into the data folder, with the seed it drew, and the next
// start draws another one. The window is closed as a desktop closes it, by SIGTERM.
TEST_F(Runner, AWindowLogsIntoTheDataFolderWithAFreshSeedAtEveryStart) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    auto seeds = [&](const std::string& extra) {
        const std::string cmd = "timeout -s TERM 1 env " + std::string(kSoftwareWindow) + " " + SKYPOP_BINARY +
                                " --scene Main --size 90x160" + extra +
                                " --data-dir " + (dir / "data").string() + " 2>" + (dir / "err").string();
        EXPECT_NE(std::system(cmd.c_str()), -1);
        std::vector<std::string> found;
        std::istringstream log(readAll(dir / "data" / "skypop.log"));
        for (std::string line; std::getline(log, line);)
            if (line.starts_with("Seed ")) found.push_back(line);
        return found;
    };
    seeds("");
    const auto two = seeds("");
    ASSERT_EQ(two.size(), 2u) << readAll(dir / "data" / "skypop.log");
    EXPECT_NE(two[0], two[1]);
    EXPECT_NE(readAll(dir / "data" / "skypop.log").find("\nPlaying\n"), std::string::npos);
    EXPECT_EQ(seeds(" --seed 5").size(), 2u) << "a seed that was given is not logged again";
}

// The manual page names every option a window takes (headless runs point to --help there) and
// every file the game keeps.
TEST(ManualPage, NamesEveryWindowOptionAndEveryFileInTheDataFolder) {
    const std::string page = readAll(SKYPOP_SOURCE_DIR "/packaging/skypop.6");
    const std::string usage = usageText();
    const std::string firstLine = usage.substr(0, usage.find('\n'));
    for (size_t at = 0; (at = firstLine.find("--", at)) != std::string::npos;) {
        const size_t end = firstLine.find_first_of(" ]", at);
        std::string option = firstLine.substr(at, end - at), escaped;
        for (char c : option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_TRUE(page.find(".BI " + escaped) != std::string::npos || page.find(".B " + escaped) != std::string::npos)
            << option;
        at = end;
    }
    for (const char* file : {"settings.db", "skypop.log", "skypop.log.1", "analytics.jsonl", "Ads.json", "skypop.json"})
        EXPECT_NE(page.find(file), std::string::npos) << file;
}

TEST(CommandLine, AWindowOrAPageDrawsAFreshSeedAndHeadlessKeepsItsDefault) {
    const Options a = parseCommandLine({}), b = parseCommandLine({});
    EXPECT_FALSE(a.seedGiven);
    EXPECT_NE(a.seed, b.seed);
    EXPECT_EQ(parseCommandLine({"--headless", "--frames", "1"}).seed, 1u);
    EXPECT_EQ(parseCommandLine({"--seed", "7"}).seed, 7u);
    EXPECT_EQ(seedLine(7), "Seed 7 (--seed plays this game again)");
}

TEST_F(Runner, FromTheTitleToAGameByNameWithTheChoiceInTheAnalyticsFile) {
    auto script = write("s.txt", "0.3 tap-object StartButton\n0.6 tap-object ChallengeButton\n1 quit\n");
    ASSERT_EQ(run("--headless --seconds 5 --script " + script.string() + " --data-dir " + (dir / "d").string() +
                  " --dump-state " + (dir / "s.json").string()), 0) << err();
    EXPECT_NE(readAll(dir / "s.json").find("\"scenes\": [\n    \"Main\"\n  ]"), std::string::npos) << readAll(dir / "s.json");
    const std::string lines = readAll(dir / "d" / "analytics.jsonl");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    EXPECT_NE(lines.find("\"value\":\"Challenge Mode\""), std::string::npos) << lines;
}

// What configureGame applied, as the run's dump shows it, is every key of the file the run
// read (but the browser's ad network's, which a desktop never runs): the shipped one, found
// without a flag, and one that changes every other default.
TEST_F(Runner, TheGameRunsWithEveryValueOfItsConfiguration) {
    for (const char* file : {SKYPOP_ASSET_DIR "/skypop.json", SKYPOP_SOURCE_DIR "/tests/app/every-setting.json"}) {
        const bool shipped = std::string(file).starts_with(SKYPOP_ASSET_DIR);
        ASSERT_EQ(run("--headless --frames 1 --data-dir " + (dir / "d").string() + " --dump-state " +
                      (dir / "s.json").string() + (shipped ? "" : std::string(" --config ") + file)), 0) << err();
        nlohmann::json expected = nlohmann::json::parse(readAll(file));
        for (const char* key : kWebAdNetworkKeys) expected.erase(key);
        EXPECT_EQ(nlohmann::json::parse(readAll(dir / "s.json"))["configuration"], expected) << file;
    }
}

TEST(ConfigJson, ReadsBackAsTheConfigurationItWasMadeFrom) {
    const std::filesystem::path file = SKYPOP_SOURCE_DIR "/tests/app/every-setting.json";
    const nlohmann::ordered_json once = configJson(loadConfig(file));
    const std::filesystem::path again = std::filesystem::temp_directory_path() / "skypop-config-again.json";
    writeWholeFile(again, once.dump());
    EXPECT_EQ(configJson(loadConfig(again)), once);
    std::filesystem::remove(again);
    const nlohmann::ordered_json given = nlohmann::ordered_json::parse(readAll(file));
    for (const auto& [key, value] : given.items()) EXPECT_EQ(once.at(key), value) << key;
}

TEST(AdServiceAddress, TakesHostsWithAndWithoutAPortAndRefusesPortsNoConnectionCanUse) {
    for (const char* good : {"http://127.0.0.1:1", "https://ads.example.com:65535/cdn", "http://[::1]/ads", "http://[::1]:8080",
                             "https://user:secret@example.com", "http://example.com"})
        EXPECT_NO_THROW(checkAdServiceAddress("x", good)) << good;
    for (const char* bad : {"http://127.0.0.1:65536", "http://example.com:/", "http://[::1]:0", "http://h:123456", "http://h:-1"})
        EXPECT_THROW(checkAdServiceAddress("x", bad), UsageError) << bad;
}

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

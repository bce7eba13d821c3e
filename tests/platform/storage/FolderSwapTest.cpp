// Swapping one set of files in a folder for another: in slices, undone, and finished by the next
// copy after a kill at any point; never through a link, never outside the folder.
#include "platform/storage/FolderSwap.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "support/ReadAll.h"
#include "support/TestEngine.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;

class FolderSwapTest : public ::testing::Test {
protected:
    FolderSwapTest() : root(makeTempDir()), dir(root / "data") {
        fs::create_directories(dir);
        options.record = "Set.files";
        options.lock = "Set.lock";
        options.staging = "Set.staging";
        options.backup = "Set.old";
        options.keyFile = "key";
        options.isReserved = [](std::string_view p) { return p.starts_with("Set.") || p == "own.db"; };
        write(dir / "own.db", "the owner's");
    }
    ~FolderSwapTest() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // A set of files with the given text in each, made in `at` and described for the swap.
    static FileSet make(const fs::path& at, const std::vector<std::string>& paths, const std::string& text) {
        FileSet set;
        for (const std::string& p : paths) {
            write(at / p, text + ":" + p);
            set[p] = {uint32_t(text.size()), (text + ":" + p).size(), true};
        }
        return set;
    }
    // One whole swap from nothing, so that `paths` with `text` are the set in use.
    void install(const std::vector<std::string>& paths, const std::string& text) {
        FolderSwap swap(dir, options);
        FileSet next = make(swap.staging(), paths, text);
        swap.prepared(next);
        while (!swap.step(1000)) {
        }
    }
    // The folder holds exactly `paths` with `text`, the owner's file, the record and the lock.
    void expectWhole(const std::vector<std::string>& paths, const std::string& text) {
        std::set<std::string> want{"own.db", "Set.files", "Set.lock"}, got;
        for (const std::string& p : paths) {
            want.insert(p);
            EXPECT_EQ(readAll(dir / p), text + ":" + p) << p;
        }
        for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
            if (!it->is_directory() || it->is_symlink()) got.insert(fs::relative(it->path(), dir).string());
        EXPECT_EQ(got, want);
        EXPECT_EQ(readAll(dir / "own.db"), "the owner's");
    }

    fs::path root, dir;
    SwapOptions options;
    const std::vector<std::string> oldSet{"key", "a.png", "gone.png", "pic", "sub/deep/b.png"};
    const std::vector<std::string> newSet{"key", "a.png", "pic/c.png", "sub/deep/b.png", "fresh.png"};
};

TEST_F(FolderSwapTest, SwitchesASliceAtATimeWithNoSetInBetween) {
    install(oldSet, "old");
    FolderSwap swap(dir, options);
    FileSet next = make(swap.staging(), newSet, "new");
    swap.prepared(next);
    EXPECT_EQ(swap.current().size(), oldSet.size());
    int steps = 0;
    for (; !swap.step(1); ++steps) {
        // Mid-switch the key file is the old one or none: never new files beside the old key.
        const std::string key = readAll(dir / "key");
        if (!key.empty() && fs::exists(dir / "fresh.png")) {
            EXPECT_EQ(key, "new:key") << steps;
        }
    }
    EXPECT_GT(steps, 10) << "one file a step";
    expectWhole(newSet, "new");
    const FileSet recorded = FolderSwap::parseRecord(readAll(dir / "Set.files"), options.isReserved);
    EXPECT_EQ(recorded, next);
}

TEST_F(FolderSwapTest, AbandonedAtAnyStepPutsTheOldSetBack) {
    install(oldSet, "old");
    for (int stopAt = 0; stopAt < 20; ++stopAt) {
        {
            FolderSwap swap(dir, options);
            swap.prepared(make(swap.staging(), newSet, "new"));
            for (int n = 0; n < stopAt && !swap.step(1); ++n) {
            }
        }  // gone without finishing
        if (fs::exists(dir / "fresh.png")) {
            expectWhole(newSet, "new");  // it had finished: the new set stays
            break;
        }
        expectWhole(oldSet, "old");
    }
}

// A copy killed after `steps` steps (a child process that stops without a destructor) leaves the
// next copy one whole set: the new one once it was prepared, else the old.
TEST_F(FolderSwapTest, AKilledSwapIsFinishedOrDroppedByTheNext) {
    for (int steps = -1; steps < 24; ++steps) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        write(dir / "own.db", "the owner's");
        install(oldSet, "old");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FolderSwap* swap = new FolderSwap(dir, options);
            FileSet next = make(swap->staging(), newSet, "new");
            if (steps >= 0) swap->prepared(next);
            for (int n = 0; n < steps && !swap->step(1); ++n) {
            }
            _exit(0);  // as a kill would: nothing undone
        }
        int status = 0;
        waitpid(child, &status, 0);
        const auto found = FolderSwap::settle(dir, options);
        if (steps < 0) {
            EXPECT_EQ(found, FolderSwap::Found::Dropped);
            expectWhole(oldSet, "old");
        } else {
            EXPECT_NE(found, FolderSwap::Found::Dropped) << steps;
            expectWhole(newSet, "new");
        }
        EXPECT_EQ(FolderSwap::settle(dir, options), FolderSwap::Found::Nothing);
    }
}

TEST_F(FolderSwapTest, OneSwapAtATime) {
    FolderSwap first(dir, options);
    EXPECT_THROW(FolderSwap(dir, options), FolderSwap::Busy);
    EXPECT_EQ(FolderSwap::settle(dir, options), FolderSwap::Found::Busy);
    EXPECT_TRUE(fs::is_directory(first.staging())) << "a working folder in use is not a dead copy's";
}

TEST_F(FolderSwapTest, NoLinkIsFollowedAndNothingOutsideIsTouched) {
    const fs::path outside = root / "outside";
    write(outside / "precious.txt", "keep");
    write(outside / "x.png", "keep too");
    // The record names a linked folder and a link; the lock and the record's part are links.
    fs::create_directory_symlink(outside, dir / "linked");
    fs::create_symlink(outside / "precious.txt", dir / "a.png");
    fs::create_symlink(outside / "created-by-lock", dir / "Set.lock");
    fs::create_symlink(outside / "precious.txt", dir / "Set.files.part");
    write(dir / "Set.files", "1 1 linked/x.png\n1 1 a.png\n1 1 key\n");
    write(dir / "key", "old key");
    {
        FolderSwap swap(dir, options);
        FileSet next = make(swap.staging(), {"key", "linked/y.png", "a.png"}, "new");
        swap.prepared(next);
        while (!swap.step(1)) {
        }
    }
    EXPECT_EQ(readAll(outside / "precious.txt"), "keep");
    EXPECT_EQ(readAll(outside / "x.png"), "keep too");
    EXPECT_FALSE(fs::exists(outside / "created-by-lock"));
    EXPECT_FALSE(fs::exists(outside / "y.png"));
    EXPECT_FALSE(fs::is_symlink(dir / "linked")) << "the link stood where a new folder goes: moved aside";
    EXPECT_EQ(readAll(dir / "linked/y.png"), "new:linked/y.png");
    EXPECT_EQ(readAll(dir / "a.png"), "new:a.png");
    EXPECT_FALSE(fs::is_symlink(dir / "a.png"));
    EXPECT_FALSE(fs::is_symlink(dir / "Set.files"));
}

TEST(FolderSwapRecord, NoNameMakesALineAndNothingReadClimbsOut) {
    const FileSet set{{"n.png\n1 2 notes.txt", {1, 2, true}}, {"with space%.png", {3, 4, true}}, {"img/a.png", {5, 6, true}}};
    const std::string text = FolderSwap::recordText(set);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    auto reserved = [](std::string_view p) { return p == "settings.db"; };
    FileSet read = FolderSwap::parseRecord(text, reserved);
    EXPECT_EQ(read.count("img/a.png"), 1u);
    EXPECT_EQ(read.count("with space%.png"), 1u);
    EXPECT_EQ(read.count("notes.txt"), 0u);
    EXPECT_EQ(read.count("n.png\n1 2 notes.txt"), 0u) << "a control character is in no name we keep";
    // A tampered record: what climbs, is absolute, reserved or unreadable is left out.
    read = FolderSwap::parseRecord("1 1 ../x\n1 1 /etc/x\n1 1 a/./b\n1 1 settings.db\nx y z\n1 1 %0A\n1 1 %zz\n1 1 ok\n", reserved);
    EXPECT_EQ(read, (FileSet{{"ok", {1, 1, true}}}));
}

}  // namespace
}  // namespace sky::test

/*
 * Unpacks small archives made on the spot into a temporary folder and checks which files appear,
 * which names are reported and what survives a failure. Most tests go through the fixture's
 * unpack(), which runs the whole archive in one call; others drive ZipUnpacker directly to see its
 * constructor refuse an archive or its step() work in slices. The archive lies beside the output
 * folder, not in it, so the output can be checked for being empty. A separate table covers how
 * entry names are normalised or refused.
 */
#include "platform/archive/ZipUnpacker.h"

#include <gtest/gtest.h>

#include "support/TestEngine.h"
#include "support/ZipMaker.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;

class ZipUnpackerTest : public ::testing::Test {
protected:
    // out sits one level below dir, so an entry such as "../x" that got out would land in dir,
    // where a test can look for it and the destructor clears it up.
    ZipUnpackerTest() : dir(makeTempDir()), out(dir / "data") { fs::create_directories(out); }
    ~ZipUnpackerTest() override { fs::remove_all(dir); }
    // Returns the names in the order they were reported. If unpacking throws, the names gathered
    // so far are lost, so tests of failures look at the files instead.
    std::vector<std::string> unpack(const UnpackLimits& limits = {}) {
        std::vector<std::string> names;
        unpackZip(archive(), out, [&](std::string_view n) { names.emplace_back(n); }, limits);
        return names;
    }
    fs::path archive() const { return dir / "Ads.zip"; }
    // dir must stay declared before out, because members are initialised in this order and out is
    // built from dir.
    fs::path dir, out;
};

TEST_F(ZipUnpackerTest, FoldersBeforeTheirFilesAndNestedFoldersAreMade) {
    makeZip(archive(), {{"img/", ""}, {"img/a.png", "A"}, {"deep/er/b.png", "B"}, {"Ads.json", "[]"}});
    // Folder entries are reported too, but "deep/er/" is not in the list: it has no entry of its
    // own and is made for the file inside it.
    EXPECT_EQ(unpack(), (std::vector<std::string>{"img/", "img/a.png", "deep/er/b.png", "Ads.json"}));
    EXPECT_EQ(readAll(out / "img/a.png"), "A");
    EXPECT_EQ(readAll(out / "deep/er/b.png"), "B");
    EXPECT_EQ(readAll(out / "Ads.json"), "[]");
    EXPECT_FALSE(fs::exists(out / "img/a.png.part"));
}

TEST_F(ZipUnpackerTest, UnsafeNamesArePassedOverAndTheLoopGoesOn) {
    makeZip(archive(), {{"../x", "up"}, {"/x", "root"}, {"a/../../y", "up2"}, {"..\\z", "win"}, {"C:x", "drive"},
                        {"ok.txt", "fine"}});
    // All six names are reported, so the callback also hears of entries that were passed over; a
    // reported name does not mean a written file.
    EXPECT_EQ(unpack().size(), 6u);
    EXPECT_EQ(readAll(out / "ok.txt"), "fine");
    EXPECT_FALSE(fs::exists(dir / "x"));
    // From out, "a/../../y" goes down one level and up two, which would end at dir / "y".
    EXPECT_FALSE(fs::exists(dir / "y"));
    EXPECT_FALSE(fs::exists(out / "..\\z"));
    EXPECT_FALSE(fs::exists(out / "C:x"));
    EXPECT_FALSE(fs::exists("/x"));
}

TEST_F(ZipUnpackerTest, ReservedNamesArePassedOverAndTheirFilesKept) {
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // unpacking starts.
    std::ofstream(out / "settings.db") << "the best score";
    makeZip(archive(), {{"settings.db", "wiped"}, {"settings.db-wal", "w"}, {"Ads.json", "[]"}});
    UnpackLimits limits;
    // Matching by prefix also covers "settings.db-wal", the second entry.
    limits.isReserved = [](std::string_view path) { return path.starts_with("settings.db"); };
    EXPECT_EQ(unpack(limits).size(), 3u);
    EXPECT_EQ(readAll(out / "settings.db"), "the best score");
    EXPECT_FALSE(fs::exists(out / "settings.db-wal"));
    EXPECT_EQ(readAll(out / "Ads.json"), "[]");
}

TEST(EntryNames, NormalisedAsTheyAreWrittenOrRefused) {
    // nullptr means refused, while "" is an accepted name that stands for the output folder
    // itself. ".." is refused only as a whole segment, so "a..b" passes but "a/../b" does not,
    // even though it would stay inside. A drive letter counts at the start of the normalised name:
    // "./C:x" is refused, "a/C:b" is not.
    const std::pair<const char*, const char*> cases[] = {
        {"a", "a"},     {"a/b.png", "a/b.png"}, {"img/", "img"}, {"a..b", "a..b"}, {"..a/b", "..a/b"},
        {"./a", "a"},   {"a//b/./c", "a/b/c"},  {".", ""},       {"./", ""},       {"", nullptr},
        {"..", nullptr}, {"../a", nullptr},     {"a/..", nullptr}, {"a/../b", nullptr}, {"/a", nullptr},
        {"a\\b", nullptr}, {"c:", nullptr},   {"C:/a", nullptr}, {"./C:x", nullptr}, {".//c:", nullptr},
        {"n.png\n1 2 notes.txt", nullptr}, {"a\tb", nullptr}, {"a\x7f", nullptr}, {"\xc2\x9b" "[31m", nullptr},
        {"caf\xc3\xa9\xc2\xa0.png", "caf\xc3\xa9\xc2\xa0.png"}, {"a/C:b", "a/C:b"}};
    for (auto [name, want] : cases) {
        auto got = normalisedEntryName(name);
        if (want) EXPECT_EQ(got, std::optional<std::string>(want)) << name;
        else EXPECT_FALSE(got) << name;
    }
}

TEST_F(ZipUnpackerTest, ADamagedEntryStopsTheLoopAndKeepsWhatCameBefore) {
    const std::string payload(4000, 'Q');
    makeZip(archive(), {{"first.txt", "one"}, {"bad.bin", payload, true}, {"after.txt", "three"}});
    // An earlier file under the damaged entry's name must survive, which is why data goes to a
    // ".part" file first and takes the real name only when complete.
    std::ofstream(out / "bad.bin") << "the old good file";
    damage(archive(), payload);
    EXPECT_THROW(unpack(), std::runtime_error);
    EXPECT_EQ(readAll(out / "first.txt"), "one");
    EXPECT_EQ(readAll(out / "bad.bin"), "the old good file");
    EXPECT_FALSE(fs::exists(out / "bad.bin.part"));
    EXPECT_FALSE(fs::exists(out / "after.txt"));
}

TEST_F(ZipUnpackerTest, ABodyThatIsNotAZipIsAnError) {
    std::ofstream(archive()) << "<html>Service unavailable</html>";
    EXPECT_THROW(unpack(), std::runtime_error);
}

struct Oversized {
    const char* name;
    UnpackLimits limits;
    const char* says;
};

class ArchiveLimits : public ZipUnpackerTest, public ::testing::WithParamInterface<Oversized> {};

// Refused from the archive's directory, before a byte is written.
TEST_P(ArchiveLimits, AreCheckedBeforeAnythingIsWritten) {
    std::vector<ZipEntry> entries = {{"small.txt", "ok"}, {"big.bin", std::string(200000, 'z')}};
    // Makes 1 + 1 + 8 = 10 entries and 2 + 200000 + 8 = 200010 bytes. Each case lowers one limit
    // below these figures, and its message must name the figure.
    for (int i = 0; i < 8; ++i) entries.push_back({"e" + std::to_string(i), "x"});
    makeZip(archive(), entries);
    try {
        // Only the constructor runs here; no step() is called, so the refusal has to come from it.
        ZipUnpacker unpacker(archive(), out, GetParam().limits);
        ADD_FAILURE() << "the archive is beyond the limits";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(out));
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveLimits,
                         ::testing::Values(Oversized{"Entries", {.maxEntries = 9, .isReserved = {}}, "10 entries"},
                                           Oversized{"OneEntry", {.maxEntryBytes = 100000, .isReserved = {}},
                                                     "big.bin: 200000 bytes"},
                                           Oversized{"Total", {.maxTotalBytes = 150000, .isReserved = {}},
                                                     "unpacks to 200010 bytes"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ZipUnpackerTest, AnEntryThatInflatesPastItsDeclaredSizeStopsThere) {
    makeZip(archive(), {{"bomb.bin", std::string(4 << 20, '\0')}});
    // The entry holds 4 MiB of zeros but now claims 1000 bytes, so a check of declared sizes lets
    // it through and only counting while inflating can stop it.
    declareSize(archive(), 1000);
    EXPECT_THROW(unpack(), std::runtime_error);
    EXPECT_FALSE(fs::exists(out / "bomb.bin"));
    EXPECT_FALSE(fs::exists(out / "bomb.bin.part"));
}

TEST_F(ZipUnpackerTest, StepsDoAboutTheirBudgetAndEndWithTheSameFiles) {
    const std::string big(100000, 'b');
    makeZip(archive(), {{"a.txt", "A"}, {"big.bin", big}, {"img/", ""}, {"img/c.txt", "C"}});
    ZipUnpacker unpacker(archive(), out, {});
    std::vector<std::string> names;
    // Starts at 1 to count the last call, the one that returns true and so never enters the loop
    // body.
    int steps = 1;
    while (!unpacker.step(16384, [&](std::string_view n) { names.emplace_back(n); })) {
        ++steps;
        // Keeps a step() that never finishes from hanging the test.
        ASSERT_LT(steps, 100);
    }
    // 100000 / 16384 is about 6.1, so the big file alone needs six full slices and a remainder.
    EXPECT_GE(steps, 6) << "100 kB in 16 kB slices";
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "big.bin", "img/", "img/c.txt"}));
    EXPECT_EQ(readAll(out / "big.bin"), big);
    EXPECT_EQ(readAll(out / "img/c.txt"), "C");
    // Once done, a further step is allowed and reports done again.
    EXPECT_TRUE(unpacker.step(16384, [](std::string_view) {}));
}

TEST_F(ZipUnpackerTest, AFileInTheWayOfAFolderIsAnError) {
    std::ofstream(out / "img") << "a file";
    makeZip(archive(), {{"img/a.png", "A"}});
    EXPECT_THROW(unpack(), std::runtime_error);
}

}  // namespace
}  // namespace sky::test

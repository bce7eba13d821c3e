#include "platform/archive/ZipUnpacker.h"

#include <gtest/gtest.h>

#include "support/TestEngine.h"
#include "support/ZipMaker.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;

class ZipUnpackerTest : public ::testing::Test {
protected:
    ZipUnpackerTest() : dir(makeTempDir()), out(dir / "data") { fs::create_directories(out); }
    ~ZipUnpackerTest() override { fs::remove_all(dir); }
    std::vector<std::string> unpack(const UnpackLimits& limits = {}) {
        std::vector<std::string> names;
        unpackZip(archive(), out, [&](std::string_view n) { names.emplace_back(n); }, limits);
        return names;
    }
    fs::path archive() const { return dir / "Ads.zip"; }
    fs::path dir, out;
};

TEST_F(ZipUnpackerTest, FoldersBeforeTheirFilesAndNestedFoldersAreMade) {
    makeZip(archive(), {{"img/", ""}, {"img/a.png", "A"}, {"deep/er/b.png", "B"}, {"Ads.json", "[]"}});
    EXPECT_EQ(unpack(), (std::vector<std::string>{"img/", "img/a.png", "deep/er/b.png", "Ads.json"}));
    EXPECT_EQ(readAll(out / "img/a.png"), "A");
    EXPECT_EQ(readAll(out / "deep/er/b.png"), "B");
    EXPECT_EQ(readAll(out / "Ads.json"), "[]");
    EXPECT_FALSE(fs::exists(out / "img/a.png.part"));
}

TEST_F(ZipUnpackerTest, UnsafeNamesArePassedOverAndTheLoopGoesOn) {
    makeZip(archive(), {{"../x", "up"}, {"/x", "root"}, {"a/../../y", "up2"}, {"..\\z", "win"}, {"C:x", "drive"},
                        {"ok.txt", "fine"}});
    EXPECT_EQ(unpack().size(), 6u);
    EXPECT_EQ(readAll(out / "ok.txt"), "fine");
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists(dir / "y"));
    EXPECT_FALSE(fs::exists(out / "..\\z"));
    EXPECT_FALSE(fs::exists(out / "C:x"));
    EXPECT_FALSE(fs::exists("/x"));
}

TEST(EntryNames, SafeAndUnsafe) {
    for (const char* ok : {"a", "a/b.png", "img/", "a..b", "..a/b"}) EXPECT_TRUE(isSafeEntryName(ok)) << ok;
    for (const char* bad : {"", "..", "../a", "a/..", "a/../b", "/a", "a\\b", "c:", "C:/a"})
        EXPECT_FALSE(isSafeEntryName(bad)) << bad;
}

TEST_F(ZipUnpackerTest, ADamagedEntryStopsTheLoopAndKeepsWhatCameBefore) {
    const std::string payload(4000, 'Q');
    makeZip(archive(), {{"first.txt", "one"}, {"bad.bin", payload, true}, {"after.txt", "three"}});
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

TEST_F(ZipUnpackerTest, UnpackedBytesPastTheLimitStopWithoutAPartialFile) {
    makeZip(archive(), {{"small.txt", "ok"}, {"huge.bin", std::string(1 << 20, 'z')}});
    EXPECT_THROW(unpack(UnpackLimits{64 * 1024}), std::runtime_error);
    EXPECT_EQ(readAll(out / "small.txt"), "ok");
    EXPECT_FALSE(fs::exists(out / "huge.bin"));
    EXPECT_FALSE(fs::exists(out / "huge.bin.part"));
}

TEST_F(ZipUnpackerTest, AFileInTheWayOfAFolderIsAnError) {
    std::ofstream(out / "img") << "a file";
    makeZip(archive(), {{"img/a.png", "A"}});
    EXPECT_THROW(unpack(), std::runtime_error);
}

}  // namespace
}  // namespace sky::test

/*
 * Checks the order in which findAssetFolder looks for the game's art: the folder the variable
 * names, then assets beside the program, then share/skypop/assets next to the program's bin
 * folder. The variable's value and the program's path go in as arguments, so no test has to change
 * the environment. Each test starts from a temporary tree holding only bin and adds the folders
 * its case needs. When nothing is found, a std::runtime_error is expected whose text names the
 * places tried.
 */
#include "platform/storage/AssetFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/TestEngine.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

// A fake install: <root>/bin/skypop, with art folders made where each case wants them.
class AssetFolderTest : public ::testing::Test {
protected:
    AssetFolderTest() : root(test::makeTempDir()) { fs::create_directories(root / "bin"); }
    ~AssetFolderTest() override {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing, since an exception
        // leaving a destructor would end the whole test program.
        fs::remove_all(root, ec);
    }
    fs::path folder(const fs::path& relative) {
        fs::create_directories(root / relative);
        return root / relative;
    }
    // Only a path: no test creates a file there.
    fs::path exe() const { return root / "bin" / "skypop"; }
    fs::path root;
};

TEST_F(AssetFolderTest, BesideTheProgramBeforeTheInstalledShareFolder) {
    const fs::path installed = folder("share/skypop/assets");
    EXPECT_EQ(findAssetFolder(nullptr, exe()), installed);
    EXPECT_EQ(findAssetFolder("", exe()), installed) << "an empty variable counts as unset";
    // Made only after the installed folder has been found, so that both exist for the last check
    // and the order decides.
    const fs::path beside = folder("bin/assets");
    EXPECT_EQ(findAssetFolder(nullptr, exe()), beside);
}

TEST_F(AssetFolderTest, TheVariableWinsOrFailsAlone) {
    // The installed art is there to be found, so a fallback would return normally and run into
    // FAIL() below.
    folder("share/skypop/assets");
    const fs::path mine = folder("mine");
    EXPECT_EQ(findAssetFolder(mine.c_str(), exe()), mine);
    // A variable naming nothing must not fall back to the installed art.
    try {
        findAssetFolder((root / "missing").c_str(), exe());
        FAIL() << "no error for a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find((root / "missing").string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(kAssetFolderVariable), std::string::npos) << e.what();
    }
}

TEST_F(AssetFolderTest, RelativeVariableIsTakenFromTheWorkingFolder) {
    const fs::path mine = folder("mine");
    const fs::path before = fs::current_path();
    fs::current_path(root);
    const fs::path found = findAssetFolder("mine", exe());
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before the fixture removes root.
    fs::current_path(before);
    // Compares the folders themselves, not their spelling, which can differ if the temporary path
    // runs through a symbolic link.
    EXPECT_TRUE(fs::equivalent(found, mine));
    EXPECT_TRUE(found.is_absolute()) << "the working folder may change later";
}

TEST_F(AssetFolderTest, NothingFoundNamesEveryPlaceLooked) {
    // A plain file where the folder should be is not art.
    std::ofstream(root / "bin" / "assets") << "x";
    try {
        findAssetFolder(nullptr, exe());
        FAIL() << "no error without any art";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find((root / "bin" / "assets").string()), std::string::npos) << what;
        EXPECT_NE(what.find((root / "share" / "skypop" / "assets").string()), std::string::npos) << what;
    }
}

}  // namespace
}  // namespace sky

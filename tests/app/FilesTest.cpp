// The program's own output files.
#include "app/Files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/TestEngine.h"

namespace sky::test {
namespace {

// The 500 lines come to 4390 bytes with their newlines, more than four times the limit, so the log
// has to rotate several times. The newest line must end up in the main file.
TEST(RotatingLogTest, StaysSmallAndKeepsTheLatestLines) {
    const auto dir = makeTempDir();
    const auto file = dir / "skypop.log";
    {
        RotatingLog log(file, 1000);
        for (int i = 0; i < 500; ++i) log.write("line " + std::to_string(i));
        EXPECT_TRUE(log.error().empty());
    }
    // The inner block has closed the log by now, so the sizes on disk are final.
    EXPECT_LE(std::filesystem::file_size(file), 1000u);
    EXPECT_LE(std::filesystem::file_size(dir / "skypop.log.1"), 1020u);
    std::ifstream in(file);
    std::string last, line;
    while (std::getline(in, line)) last = line;
    EXPECT_EQ(last, "line 499");
    {
        RotatingLog again(file, 10);  // a big log from before is moved aside at start
        // "fresh" and its newline take 6 bytes, which fits the limit of 10, so this write causes
        // no second rotation.
        again.write("fresh");
    }
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "fresh\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sky::test

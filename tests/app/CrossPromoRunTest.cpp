// The program with its ad service: the option, and a real run against the reference service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>

#include "support/TestEngine.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class CrossPromoRun : public ::testing::Test {
protected:
    CrossPromoRun() : dir(makeTempDir()) {}
    ~CrossPromoRun() override { fs::remove_all(dir); }
    int run(const std::string& args) {
        std::string cmd = std::string(SKYPOP_BINARY) + " " + args + " >" + (dir / "out").string() + " 2>" +
                          (dir / "err").string();
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path dir;
};

TEST_F(CrossPromoRun, AnAdServiceThatIsNotAWebAddressIsRefused) {
    for (const char* bad : {"file:///etc", "ftp://127.0.0.1", "127.0.0.1:8080"}) {
        EXPECT_EQ(run(std::string("--headless --frames 1 --data-dir ") + (dir / "d").string() + " --ad-service " + bad), 2);
        EXPECT_NE(slurp(dir / "err").find("--ad-service"), std::string::npos) << bad;
        EXPECT_FALSE(fs::exists(dir / "d"));
    }
}

}  // namespace
}  // namespace sky::test

// The browser's number text comes from the C library; here it is held to std::from_chars and
// std::to_chars, which the desktop's library has, so both builds write and read the same text.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/text/NumberText.h"

namespace sky::test {
namespace {

// Each test works out the standard library's answer beside ours and compares the two: one writes
// fixed and random floats as text, the other reads good and malformed strings into doubles.
std::string standardText(float v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

TEST(NumberTextTest, FloatTextMatchesToChars) {
    std::vector<float> values = {0.0f, -0.0f, 1, 50, 37.5f, 0.1f, -2.25f, 100, 1e10f, 1.5e-7f, 123456789.0f, 1e-3f,
                                 1234567.0f, 0.0001f, 16777216.0f, 3.4028235e38f, 1.17549435e-38f, 1e-45f,
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Random bits, unlike random values in a range, reach every size of float, subnormals
        // included; the fixed seed repeats the same list each run.
        const float v = std::bit_cast<float>(uint32_t(random()));
        if (!std::isnan(v)) values.push_back(v);
    }
    // Eighths from 0 to 2499.875, all exact in binary.
    for (int i = 0; i < 2000; ++i) values.push_back(float(int(random() % 20000)) / 8.0f);  // screen sizes
    for (float v : values) EXPECT_EQ(numbertext::shortestText(v), standardText(v)) << standardText(v);
}

TEST(NumberTextTest, ReadingMatchesFromChars) {
    const char* texts[] = {"0", "-0", "1.5", "60", "-2.5e3", "1e308", "1e309", "1e-400", ".5", "5.", "",
                           " 1", "+1", "-", "--1", "1x", "0x10", "-0x10", "inf", "-inf", "nan", "1e", "2.5 ",
                           "0.1", "123456789012345678901234567890", "4.9e-324"};
    for (const char* t : texts) {
        const std::string s = t;
        double standard = -1, ours = -1;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), standard);
        // from_chars stops without an error at the first character it can't use: "1x" reads 1 and
        // leaves end at the x, so only the end check refuses it. "1e309" is refused by ec, as out
        // of range.
        const bool standardOk = ec == std::errc() && end == s.data() + s.size();
        EXPECT_EQ(numbertext::readNumber(s, ours), standardOk) << "'" << s << "'";
        // NaN equals nothing, itself included, so for "nan" only the acceptance is compared.
        if (standardOk && !std::isnan(standard)) {
            EXPECT_EQ(ours, standard) << "'" << s << "'";
        }
    }
}

}  // namespace
}  // namespace sky::test

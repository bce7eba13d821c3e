/*
 * Holds LocalTime to a round trip through its text, to signed differences in hours, and to
 * refusing malformed text.
 */
#include "platform/time/LocalTime.h"

#include <gtest/gtest.h>

namespace sky {
namespace {

TEST(LocalTime, TextReadsBackToTheSameSecond) {
    for (LocalTime t : {LocalTime::fromFields(2026, 12, 23, 6, 11, 28), LocalTime::fromFields(2024, 2, 29, 23, 59, 59),
                        LocalTime::fromFields(2000, 1, 1, 0, 0, 0)}) {
        auto back = LocalTime::parse(t.toText());
        // Stops here on a failed parse, before back is dereferenced.
        ASSERT_TRUE(back) << t.toText();
        EXPECT_EQ(*back, t) << t.toText();
    }
}

TEST(LocalTime, HoursCountWallClockTimeAcrossMonthsAndLeapDays) {
    auto a = LocalTime::fromFields(2024, 2, 28, 12, 0, 0), b = LocalTime::fromFields(2024, 3, 1, 12, 30, 0);
    // 2024 has a 29 February, so noon to noon is 48 hours, and the extra 30 minutes make 48.5.
    EXPECT_DOUBLE_EQ(b.hoursSince(a), 48.5);
    EXPECT_DOUBLE_EQ(a.hoursSince(b), -48.5);
    EXPECT_GT(LocalTime::now().hoursSince(LocalTime::earliest()), 2025.0 * 365 * 24);
}

TEST(LocalTime, TextThatIsNoDateTimeDoesNotParse) {
    for (const char* bad : {"", "yesterday", "2026-13-45T99:99:99", "12/23/26 06:11:28 and more"})
        EXPECT_FALSE(LocalTime::parse(bad)) << bad;
}

}  // namespace
}  // namespace sky

// Outside text reaches a terminal with every control character escaped, and nothing else touched.
#include <gtest/gtest.h>

#include "platform/text/Printable.h"

namespace sky::test {
namespace {

TEST(Printable, EscapesControlCharactersOfBothRangesAndKeepsTheRest) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"del\x7f", "del\\x7f"},
        {"lines\nand\ttabs", "lines\nand\ttabs"},
        // C1 as UTF-8: CSI, OSC and ST, which a terminal obeys as ESC [, ESC ] and ESC \.
        {"n\xc2\x9b" "2Jx.png", "n\\xc2\\x9b2Jx.png"},
        {"\xc2\x9d" "0;owned\xc2\x9c", "\\xc2\\x9d0;owned\\xc2\\x9c"},
        {"\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
        {"no\xc2\xa0" "break, caf\xc3\xa9, \xe2\x80\xa6", "no\xc2\xa0" "break, caf\xc3\xa9, \xe2\x80\xa6"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(printable(text), shown) << shown;
}

}  // namespace
}  // namespace sky::test

/*
 * Turns stored values into integers, which the record comparison then builds on.
 */
#include "platform/storage/SettingsFile.h"

#include <charconv>
#include <system_error>

namespace sky {

std::optional<int> intValue(const SettingsFile::Value& value) {
    if (const int* number = std::get_if<int>(&value)) return *number;
    // Only a text that spells the number exactly: "1655" is 1655, "007" and "12abc" are texts.
    const std::string& text = std::get<std::string>(value);
    int number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Printing the number back catches what parsing accepts: "007" parses to 7, which prints as
    // "7".
    if (ec != std::errc() || end != text.data() + text.size() || std::to_string(number) != text) return std::nullopt;
    return number;
}

bool recordStands(const SettingsFile::Value* standing, int offered) {
    // A missing row or non-numeric text gives no number, so any offer beats it.
    const std::optional<int> number = standing ? intValue(*standing) : std::nullopt;
    return number && *number >= offered;
}

}  // namespace sky

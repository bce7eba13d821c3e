#pragma once
// Numbers to and from text, the same on every platform and in every locale. std::from_chars
// and std::to_chars do it where the C++ library has them for floating point; the browser's
// libc++ 13 has them only for integers, so there the C library does the floating-point work
// under the same rules.
#include <charconv>
#include <string>
#include <string_view>
#include <type_traits>

namespace sky {

// The whole of `text` as a number, by std::from_chars' rules: no spaces, no '+', no hex, and
// nothing left over; false on anything else and when it is out of range.
bool readNumber(std::string_view text, double& out);
template <class T> requires std::is_integral_v<T> bool readNumber(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// The shortest text that reads back as the same float, fixed or scientific as std::to_chars
// chooses: 50, 37.5, 0.1, 1e+10.
std::string shortestText(float v);

// The C library's versions, compiled everywhere so the tests hold them to the standard ones.
namespace numbertext {
bool readNumber(std::string_view text, double& out);
std::string shortestText(float v);
}  // namespace numbertext

}  // namespace sky

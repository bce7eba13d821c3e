#include "platform/text/NumberText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sky {

#if defined(__cpp_lib_to_chars)
bool readNumber(std::string_view text, double& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string shortestText(float v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
#else
bool readNumber(std::string_view text, double& out) { return numbertext::readNumber(text, out); }
std::string shortestText(float v) { return numbertext::shortestText(v); }
#endif

namespace numbertext {

bool readNumber(std::string_view text, double& out) {
    // strtod also takes what from_chars refuses: leading spaces, a '+', hexadecimal.
    std::string_view body = text.substr(!text.empty() && text[0] == '-' ? 1 : 0);
    if (body.empty() || body[0] == '+' || body[0] == '-' || std::isspace(static_cast<unsigned char>(body[0])) ||
        (body.size() > 1 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')))
        return false;
    // A decimal point is '.' here whatever the locale: the game never calls setlocale.
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(copy.c_str(), &end);
    // ERANGE also comes with a subnormal result, which from_chars takes.
    if (end != copy.c_str() + copy.size() || (errno == ERANGE && (std::isinf(v) || v == 0))) return false;
    out = v;
    return true;
}

std::string shortestText(float v) {
    if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    const std::string sign = std::signbit(v) ? "-" : "";
    if (v == 0) return sign + "0";
    // The fewest significant digits that read back as the same float (9 always do).
    char buf[32];
    int precision = 0;
    for (; precision < 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision, double(std::fabs(v)));
        if (std::strtof(buf, nullptr) == std::fabs(v)) break;
    }
    std::snprintf(buf, sizeof buf, "%.*e", precision, double(std::fabs(v)));
    const std::string sci = buf;  // d.ddde±XX
    const size_t e = sci.find('e');
    std::string digits = sci.substr(0, e);
    if (digits.size() > 1) digits.erase(1, 1);  // the decimal point
    const int exponent = std::atoi(sci.c_str() + e + 1);
    const int n = int(digits.size());
    std::string fixed;
    if (exponent < 0)
        fixed = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    else if (n <= exponent + 1) {
        // A whole number in fixed form is written exactly (123456792, not 123456790), as %.0f does.
        std::snprintf(buf, sizeof buf, "%.0f", double(std::fabs(v)));
        fixed = buf;
    }
    else
        fixed = digits.substr(0, size_t(exponent + 1)) + "." + digits.substr(size_t(exponent + 1));
    // to_chars takes the shorter of the two, fixed on a tie.
    return sign + (fixed.size() <= sci.size() ? fixed : sci);
}

}  // namespace numbertext

}  // namespace sky

/*
 * Checks an address before handing it to the system through the subclass's launch(), and records
 * it only once that call reports success. Both kinds of failure write a log line and return false.
 */
#include "platform/net/UrlOpener.h"

#include <cctype>

#include "platform/log/Log.h"

namespace sky {

bool UrlOpener::isWebAddress(std::string_view url) {
    auto startsWith = [&](std::string_view scheme) {
        if (url.size() <= scheme.size()) return false;
        for (size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    // Blanks and control characters have no place in an address and only confuse the opener.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    return true;
}

bool UrlOpener::open(std::string_view url, Log& log) {
    if (!isWebAddress(url)) {
        log.write("Not opening " + std::string(url) + ": only http and https addresses are opened");
        return false;
    }
    std::string address(url);
    if (!launch(address)) {
        log.write("Could not open " + address);
        return false;
    }
    opened_.push_back(std::move(address));
    return true;
}

}  // namespace sky

#pragma once
// Text from outside (catalogue entry names, a server's reason phrase, a user's file name) on its
// way to a log line, the terminal or the screen: control characters (C0, DEL, and C1 as UTF-8)
// are shown byte by byte as \xNN so a stray escape cannot retitle or clear a terminal, and a
// text past `maxBytes` is cut (on a character boundary) and ends in "...", so one hostile string
// cannot flood a log.
#include <cstddef>
#include <string>
#include <string_view>

namespace sky {

// Room for any honest name or message; a hostile one stops here.
inline constexpr size_t kPrintableMaxBytes = 512;

// Line ends and tabs stay: messages are made of lines.
std::string printable(std::string_view text, size_t maxBytes = kPrintableMaxBytes);

// The first `maxChars` characters (UTF-8 code points) of `text`, followed by an ellipsis when
// anything was cut. A broken UTF-8 sequence counts one character a byte.
std::string cutWithEllipsis(std::string_view text, size_t maxChars);

}  // namespace sky

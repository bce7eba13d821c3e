#pragma once
// Opening a file the game keeps in its data folder (the log, the analytics lines, the settings,
// the catalogue's record) so that whatever stands in its place cannot hang the game: a named
// pipe would wait in open() for a partner that never comes, a device would read for ever. The
// open itself never waits (O_NONBLOCK), then only a regular file is taken, and the descriptor
// is made to block again as an ordinary file's does.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace sky {

// A descriptor of the regular file, opened with `flags` (O_CLOEXEC added); -1 with `error` set
// ("NAME is not a regular file", or the system's reason) otherwise. With O_CREAT a missing file
// is made with `mode`.
int openRegularFile(const std::filesystem::path& file, int flags, std::string& error, unsigned mode = 0644);

// The whole regular file, opened as above; nothing, with `error` set, when it is no regular
// file, cannot be read, or holds more than `maxBytes`.
std::optional<std::string> readRegularFile(const std::filesystem::path& file, size_t maxBytes, std::string& error);

// The same for `name` in the folder `dirFd`: with O_NOFOLLOW in `flags`, a link is refused
// rather than followed.
int openRegularFileAt(int dirFd, const std::string& name, int flags, std::string& error, unsigned mode = 0644);
std::optional<std::string> readRegularFileAt(int dirFd, const std::string& name, int flags, size_t maxBytes,
                                             std::string& error);

// Empty when `file` is missing or a regular file (through links, as the file's own user would
// open it); otherwise why it is neither. Nothing is opened that could wait: for a library that
// opens the file itself.
std::string notRegularFile(const std::filesystem::path& file);

}  // namespace sky

/*
 * Opens and reads files by descriptor, checking the type on the open descriptor rather than on the
 * name beforehand. The path versions pass AT_FDCWD to the At versions, which do the work, and
 * reading goes through the same open. Failures come back as text in the caller's string, with just
 * the last part of the name. notRegularFile stands apart: it looks at a path and opens nothing.
 */
#include "platform/storage/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sky {

namespace {

std::string notRegular(const std::filesystem::path& file) { return file.filename().string() + " is not a regular file"; }

}  // namespace

int openRegularFileAt(int dirFd, const std::string& name, int flags, std::string& error, unsigned mode) {
    const std::string shown = std::filesystem::path(name).filename().string();
    const int fd = ::openat(dirFd, name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode_t(mode));
    if (fd < 0) {
        // A pipe opened for writing with no reader fails at once (ENXIO): say what it is.
        const int code = errno;
        struct stat info {};
        // Follows a link or not just as the open did, so both judge the same entry.
        const bool other = ::fstatat(dirFd, name.c_str(), &info, (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0) == 0 &&
                           !S_ISREG(info.st_mode);
        error = other ? shown + " is not a regular file" : shown + ": " + std::strerror(code);
        return -1;
    }
    struct stat info {};
    // Asked of the descriptor, so swapping the name after the open changes nothing; a folder
    // opened for reading ends here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = shown + " is not a regular file";
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int openRegularFile(const std::filesystem::path& file, int flags, std::string& error, unsigned mode) {
    return openRegularFileAt(AT_FDCWD, file.string(), flags, error, mode);
}

std::optional<std::string> readRegularFileAt(int dirFd, const std::string& name, int flags, size_t maxBytes,
                                             std::string& error) {
    const std::string shown = std::filesystem::path(name).filename().string();
    const int fd = openRegularFileAt(dirFd, name, flags | O_RDONLY, error);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = shown + ": " + std::strerror(errno);
        if (n <= 0) break;
        // Counted while reading, so a growing file is held to the limit too. With maxBytes 20000,
        // reads of 16384 and 4000 make 20384 and fail; exactly 20000 passes.
        if (text.size() + size_t(n) > maxBytes) {
            error = shown + " is over " + std::to_string(maxBytes) + " bytes";
            break;
        }
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    // An empty error means success, even for an empty file, so the caller must pass it in empty.
    if (!error.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> readRegularFile(const std::filesystem::path& file, size_t maxBytes, std::string& error) {
    return readRegularFileAt(AT_FDCWD, file.string(), 0, maxBytes, error);
}

std::string notRegularFile(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return errno == ENOENT ? std::string() : file.filename().string() + ": " + std::strerror(errno);
    return S_ISREG(info.st_mode) ? std::string() : notRegular(file);
}

}  // namespace sky

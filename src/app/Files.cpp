/*
 * Reads input files whole under a size limit, checks paths before a run relies on them, and writes
 * output through an object that remembers its first failure. Input and path checks throw
 * UsageError, while OutputFile keeps the error as text for its caller to ask for. RotatingLog
 * builds on OutputFile, swapping in a new one each time it moves the full log aside.
 */
#include "app/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstring>

#include "app/CommandLine.h"
#include "platform/storage/DataFiles.h"
#include "platform/storage/RegularFile.h"

namespace sky {

namespace {

std::string reason(int code) { return std::strerror(code); }

}  // namespace

std::string readInputFile(const std::filesystem::path& file, std::size_t maxBytes) {
    // Throws, so nothing after a call to it runs; the descriptor must be closed first.
    auto refuse = [&](const std::string& why) { throw UsageError(file.string() + ": " + why); };
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) refuse("cannot be read (" + reason(errno) + ")");
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        refuse("is a folder");
    }
    // Reads may wait from here on: a pipe from the shell delivers its text a piece at a time.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string text;
    char buffer[16384];
    int code = 0;
    // Asks for at most one byte over the limit, which is enough to tell a full file from one too
    // long. With maxBytes 10 the first read asks for 11: getting 10 is accepted, getting 11 ends
    // the loop and is refused below.
    while (text.size() <= maxBytes) {
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, maxBytes + 1 - text.size()));
        // A signal interrupted the read before any data came, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) code = errno;
        if (n <= 0) break;
        text.append(buffer, std::size_t(n));
    }
    close(fd);
    // A read error midway must not pass for a short file: half a script is a different script.
    if (code != 0) refuse("cannot be read (" + reason(code) + ")");
    if (text.size() > maxBytes) refuse("is over the limit of " + std::to_string(maxBytes) + " bytes");
    return text;
}

void checkInputPath(const std::filesystem::path& file, const std::string& option) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) throw UsageError(option + ": " + file.string() + ": no such file");
    if (std::filesystem::is_directory(status)) throw UsageError(option + ": " + file.string() + ": is a folder");
}

void checkOutputPath(const std::filesystem::path& file, const std::string& option,
                     const std::filesystem::path& dataDir) {
    auto refuse = [&](const std::string& why) { throw UsageError(option + ": " + file.string() + ": " + why); };
    if (file.empty()) throw UsageError(option + ": needs a file name");
    std::error_code ec;
    // Resolves links and dots in whatever part of the path exists, so another spelling of a
    // settings file is still recognised, even before the file is created.
    const auto target = std::filesystem::weakly_canonical(file, ec);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code ignored;
        if (!ec && target == std::filesystem::weakly_canonical(dataDir / (std::string(dataFiles::kSettings) + suffix), ignored)) {
            refuse("is where the settings are kept");
        }
    }
    const auto status = std::filesystem::status(file, ec);
    if (std::filesystem::is_directory(status)) refuse("is a folder");
    if (std::filesystem::exists(status)) {
        // An existing file needs only its own write permission, since no new name is added to the
        // folder.
        if (access(file.c_str(), W_OK) != 0) refuse("cannot be written (" + reason(errno) + ")");
        return;
    }
    // A bare name such as "out.json" has no parent path, and an empty path would not pass as a
    // folder.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (!std::filesystem::is_directory(folder, ec)) refuse("its folder does not exist");
    // Creating a file needs both write and search permission on its folder.
    if (access(folder.c_str(), W_OK | X_OK) != 0) refuse("its folder cannot be written (" + reason(errno) + ")");
}

void writeWholeFile(const std::filesystem::path& file, std::string_view bytes) {
    OutputFile out(file, OutputFile::Mode::Truncate);
    out.write(bytes);
    // One check is enough: a failed open or write stays recorded, and close reports it along with
    // its own.
    if (!out.close()) throw OutputError(out.error());
}

OutputFile::OutputFile(std::filesystem::path file, Mode mode, bool stored) : file_(std::move(file)) {
    if (stored) {
        std::string why;
        const int fd = openRegularFile(file_, O_WRONLY | O_CREAT | (mode == Mode::Append ? O_APPEND : O_TRUNC), why);
        // The stream owns the descriptor once fdopen succeeds; if it fails, the descriptor must be
        // closed here or it leaks.
        if (fd >= 0 && !(f_ = ::fdopen(fd, mode == Mode::Append ? "ab" : "wb"))) ::close(fd);
        if (!f_ && !why.empty()) {
            error_ = file_.string() + ": cannot be written (" + why + ")";
            return;
        }
    } else {
        f_ = std::fopen(file_.c_str(), mode == Mode::Append ? "ab" : "wb");
    }
    if (!f_) {
        fail(errno);
        return;
    }
    std::error_code ec;
    // Counts what earlier runs left, so a log's limit applies to the whole file and not just to
    // this run's lines.
    if (mode == Mode::Append) size_ = std::filesystem::file_size(file_, ec);
    // On failure file_size returns the largest possible value, which would make the log look full
    // and rotate at once.
    if (ec) size_ = 0;
}

// The result is lost here, so a caller who needs to know about a late failure must call close
// itself.
OutputFile::~OutputFile() { close(); }

bool OutputFile::write(std::string_view bytes) {
    if (!f_ || !ok()) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size() || std::fflush(f_) != 0) {
        fail(errno);
        return false;
    }
    size_ += bytes.size();
    return true;
}

bool OutputFile::close() {
    if (f_) {
        // Data the system took may still fail here (a full disk on some file systems).
        const bool flushed = std::fflush(f_) == 0;
        // Saved now because fclose may change errno before the flush failure is reported.
        const int code = errno;
        const bool closed = std::fclose(f_) == 0;
        if (!flushed) fail(code);
        else if (!closed) fail(errno);
        // Makes a second close, such as the destructor's, skip the stream and just repeat the
        // result.
        f_ = nullptr;
    }
    return ok();
}

void OutputFile::fail(int code) {
    // Only the first failure is kept; later ones are usually its consequences.
    if (ok()) error_ = file_.string() + ": cannot be written (" + reason(code) + ")";
}

RotatingLog::RotatingLog(std::filesystem::path file, std::uintmax_t maxBytes)
    : file_(std::move(file)), maxBytes_(maxBytes) {
    out_ = std::make_unique<OutputFile>(file_, OutputFile::Mode::Append, true);
    if (out_->size() >= maxBytes_) rotate();
}

void RotatingLog::write(std::string_view line) {
    std::string text(line);
    text += '\n';
    // Checked after the write, so a line is never split between files. With a limit of 1000 and
    // 990 bytes present, a 14-character line plus its newline brings the file to 1005, and then it
    // is moved.
    if (out_->write(text) && out_->size() >= maxBytes_) rotate();
}

void RotatingLog::rotate() {
    out_->close();
    std::error_code ignored;
    std::filesystem::path old = file_;
    old += ".1";
    std::filesystem::rename(file_, old, ignored);
    // Append matters when the rename failed: the old log is still under this name, and truncating
    // would wipe it.
    out_ = std::make_unique<OutputFile>(file_, OutputFile::Mode::Append, true);
}

}  // namespace sky

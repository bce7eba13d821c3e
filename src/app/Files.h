#pragma once
// The program's own files: what the user hands in (scripts, configs) and what a run writes
// (logs, state dumps, screenshots). Every read and every write is checked, close included, so a
// full disk or a read error is never taken for success.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/text/Printable.h"

namespace sky {

// A write the run was asked for failed; the message names the file and why.
struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The whole file, which may be a pipe or a device; throws UsageError naming it and the reason
// when it cannot be read or holds more than `maxBytes`. Never reads more than one byte past the
// limit (/dev/zero ends there), and a named pipe that nobody writes to reads as empty.
std::string readInputFile(const std::filesystem::path& file, std::size_t maxBytes);

// Refuses, with a UsageError naming `option`, an input that cannot be read at all: missing, or a
// folder.
void checkInputPath(const std::filesystem::path& file, const std::string& option);

// Refuses, with a UsageError naming `option`, an output path that cannot work: empty, a folder,
// in a folder that does not exist or cannot be written, or one of the settings files in
// `dataDir` (the run would write over the very file it keeps the best score in). Nothing is
// created.
void checkOutputPath(const std::filesystem::path& file, const std::string& option,
                     const std::filesystem::path& dataDir);

// Writes the file in one go; throws OutputError.
void writeWholeFile(const std::filesystem::path& file, std::string_view bytes);

// A file written a piece at a time. After the first failure it stays failed and says why.
class OutputFile {
public:
    enum class Mode { Truncate, Append };
    // `stored`: a file the game keeps in its data folder, taken only when it is a regular file:
    // a pipe or a device in its place would hang the game (a file the user names may be one).
    OutputFile(std::filesystem::path file, Mode mode, bool stored = false);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes and flushes, so what was written is on its way to disk even if the game is killed.
    bool write(std::string_view bytes);
    bool close();
    bool ok() const { return error_.empty(); }
    // "FILE: cannot be written (reason)", or empty.
    const std::string& error() const { return error_; }
    std::uintmax_t size() const { return size_; }

private:
    void fail(int code);

    std::filesystem::path file_;
    std::FILE* f_ = nullptr;
    std::uintmax_t size_ = 0;
    std::string error_;
};

// The window build's log: appended to, and once it passes `maxBytes` moved aside to FILE.1
// (replacing the one before), so it never takes much more than twice that. A log that cannot be
// written is given up quietly: the game plays on.
class RotatingLog {
public:
    RotatingLog(std::filesystem::path file, std::uintmax_t maxBytes);
    void write(std::string_view line);
    const std::string& error() const { return out_->error(); }

private:
    void rotate();

    std::filesystem::path file_;
    std::uintmax_t maxBytes_;
    std::unique_ptr<OutputFile> out_;
};

}  // namespace sky

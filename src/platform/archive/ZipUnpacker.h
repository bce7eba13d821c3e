#pragma once
// Unpacks a zip archive into a folder, entry by entry in archive order, streaming each entry
// through one small buffer: nothing of an entry is held whole in memory. The work can be spread
// over frames: step() does about as much as it is given and says whether it has finished, so
// no frame stalls on a large archive, and since the cut is by bytes, never by the clock, the
// same archive takes the same frames every time.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sky {

struct UnpackLimits {
    // Checked against the archive's directory before anything is written, and against the bytes
    // actually inflated while writing (a directory can lie about sizes).
    size_t maxEntries = 256;
    uint64_t maxEntryBytes = uint64_t(8) << 20;
    uint64_t maxTotalBytes = uint64_t(64) << 20;
    // Names (as normalisedEntryName gives them) that the folder's owner keeps for itself: passed
    // over, so an archive cannot replace the owner's own files.
    std::function<bool(std::string_view path)> isReserved;
};

// The path an entry is written to, relative to the folder: empty parts and "." dropped, so
// "./a//b/" becomes "a/b" and "." the folder itself (""). Nothing when the name could reach
// outside the folder or mean something else on another system: an absolute path, a ".." part,
// a backslash or a drive letter; nor for a control character (C0, DEL or C1).
std::optional<std::string> normalisedEntryName(std::string_view name);

struct UnpackedEntry {
    std::string name;  // as the archive spells it
    std::string path;  // normalised; empty for the folder itself
    uint64_t size = 0;  // as the directory declares it
    uint32_t crc = 0;
    bool folder = false;
    bool passedOver = false;  // unsafe or reserved: nothing is made for it
};

class ZipUnpacker {
public:
    // Opens the archive and checks its directory against the limits. Throws std::runtime_error
    // naming the archive and the limit; nothing has been written then.
    ZipUnpacker(const std::filesystem::path& archive, std::filesystem::path folder, UnpackLimits limits);
    ~ZipUnpacker();
    ZipUnpacker(const ZipUnpacker&) = delete;
    ZipUnpacker& operator=(const ZipUnpacker&) = delete;

    const std::vector<UnpackedEntry>& entries() const { return entries_; }

    // Goes on unpacking until about `budgetBytes` more bytes were written (0: no limit) or every
    // entry is done (true). onEntry gets each entry's archive name as its turn comes. Folders are made
    // with their parents; each file is written beside its final name and moved into place once
    // complete, so a damaged entry never leaves a half-written file. Throws std::runtime_error
    // naming the entry at the first error; entries unpacked before it stay.
    bool step(uint64_t budgetBytes, const std::function<void(std::string_view name)>& onEntry);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::vector<UnpackedEntry> entries_;
};

// The whole archive in one go.
void unpackZip(const std::filesystem::path& archive, const std::filesystem::path& folder,
               const std::function<void(std::string_view name)>& onEntry, const UnpackLimits& limits = {});

}  // namespace sky

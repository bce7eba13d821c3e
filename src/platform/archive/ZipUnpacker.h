#pragma once
// Unpacks a zip archive into a folder, entry by entry in archive order, streaming each entry
// through one small buffer: nothing of an entry is held whole in memory.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace sky {

struct UnpackLimits {
    // The sum of the entries' unpacked bytes may not pass this: a small archive can claim to
    // unpack to far more than the disk holds.
    uint64_t maxTotalBytes = uint64_t(512) << 20;
};

// Whether an entry name may be unpacked: a relative name made of plain parts. An absolute
// path, a ".." part, a backslash or a drive letter could write outside the folder.
bool isSafeEntryName(std::string_view name);

// Calls onEntry with each entry's name before handling it. Unsafe names are passed over;
// folders are made with their parents; each file is written beside its final name and moved
// into place once complete, so a damaged entry never leaves a half-written file or spoils
// the one it would have replaced. Throws std::runtime_error naming the archive or entry at the
// first error; entries unpacked before it stay.
void unpackZip(const std::filesystem::path& archive, const std::filesystem::path& folder,
               const std::function<void(std::string_view name)>& onEntry, const UnpackLimits& limits = {});

}  // namespace sky

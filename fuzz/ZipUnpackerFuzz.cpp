// Any bytes as a catalogue archive, unpacked with the game's own reserved names and limits
// small enough for an input of a few kilobytes to reach them, a slice at a time as the game
// does. Whatever the archive holds: an archive its directory refuses writes nothing; every
// file written is an entry's own normalised path inside the folder, none of them the game's,
// within the limits and the size its entry declares; nothing is left beside them; and the
// slices end, each one doing about its budget's work.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>

#include "FuzzSupport.h"
#include "platform/archive/ZipUnpacker.h"
#include "platform/storage/DataFiles.h"

namespace fs = std::filesystem;
using namespace sky;
using fuzz::require;

namespace {

constexpr uint64_t kSliceBytes = 4096;

const UnpackLimits kLimits{.maxEntries = 16, .maxEntryBytes = 64 << 10, .maxTotalBytes = 160 << 10,
                           .isReserved = dataFiles::isGameFile};

// A plain relative name: no way out of the folder, no drive, no control character.
bool inside(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
    if (path.size() >= 2 && path[1] == ':') return false;
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f) return false;
    for (const auto& part : fs::path(path))
        if (part == ".." || part == "." || part.empty()) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Sandbox box;
    box.clear();
    const fs::path archive = box.root() / "Ads.zip";
    const fs::path folder = box.root() / "unpacked";
    fuzz::writeFile(archive, fuzz::bytesOf(data, size));
    fs::create_directory(folder);

    std::optional<ZipUnpacker> unpacker;
    try {
        unpacker.emplace(archive, folder, kLimits);
    } catch (const std::runtime_error&) {
        require(fuzz::listTree(folder).empty(), "an archive refused by its directory writes nothing");
        return 0;
    }
    // What the directory may make: each entry unpacked at its normalised path, with the folders
    // on the way to it.
    std::map<std::string, uint64_t> files;
    std::set<std::string> folders;
    uint64_t declared = 0;
    require(unpacker->entries().size() <= kLimits.maxEntries, "no more entries than the limit");
    for (const UnpackedEntry& e : unpacker->entries()) {
        const auto normalised = normalisedEntryName(e.name);
        require(e.passedOver == (!normalised || (!normalised->empty() && dataFiles::isGameFile(*normalised))),
                "an entry is passed over exactly when its name is unsafe or reserved");
        if (e.passedOver) continue;
        require(e.path == *normalised, "an entry goes to its normalised name");
        if (e.path.empty()) continue;  // the folder itself
        require(inside(e.path), "a normalised name is a plain name inside the folder");
        for (fs::path up = fs::path(e.path).parent_path(); !up.empty(); up = up.parent_path()) folders.insert(up.string());
        if (e.folder) {
            folders.insert(e.path);
            continue;
        }
        require(e.size <= kLimits.maxEntryBytes, "no entry over the entry limit is taken");
        declared += e.size;
        files[e.path] = std::max(files[e.path], e.size);
    }
    require(declared <= kLimits.maxTotalBytes, "no archive over the total limit is taken");

    // Every slice but the last does at least its budget's work, so the slices run out.
    const size_t maxSlices = (kLimits.maxTotalBytes + kLimits.maxEntries * 16 * 1024) / kSliceBytes + 2;
    size_t slices = 0;
    try {
        while (!unpacker->step(kSliceBytes, [](std::string_view) {}))
            require(++slices <= maxSlices, "the unpack ends within its slices");
    } catch (const std::runtime_error&) {
        // An entry that fails to unpack stops the unpack; what came before it stays.
    }
    unpacker.reset();

    require(fuzz::listTree(box.root()).size() == fuzz::listTree(folder).size() + 2,
            "nothing is written beside the folder");
    uint64_t total = 0;
    for (const auto& [path, kind] : fuzz::listTree(folder)) {
        if (kind == "folder") {
            require(folders.contains(path), "every folder made is on the way to an entry");
            continue;
        }
        require(kind == "file", "nothing but files and folders is made");
        auto declaredSize = files.find(path);
        require(declaredSize != files.end(), "every file written is an entry's, at its own name");
        const uint64_t bytes = fs::file_size(folder / path);
        require(bytes <= declaredSize->second, "no file is larger than its entry declares");
        total += bytes;
    }
    require(total <= kLimits.maxTotalBytes, "the files written keep to the total limit");
    return 0;
}

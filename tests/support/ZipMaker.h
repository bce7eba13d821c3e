#pragma once
// Zip archives made for a test with libzip: entries in the order given, folders by a trailing "/".
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/ReadAll.h"

namespace sky::test {

struct ZipEntry {
    std::string name;
    std::string data;
    bool stored = false;  // kept uncompressed, so a test can find and damage its bytes
};

inline void makeZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("zip_open failed");
    for (const ZipEntry& e : entries) {
        if (!e.name.empty() && e.name.back() == '/') {
            zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_RAW);
            continue;
        }
        zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
        zip_int64_t index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        if (index < 0) throw std::runtime_error("zip_file_add failed: " + e.name);
        if (e.stored) zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
}

// Flips one byte of the first place `needle` appears in the file.
inline void damage(const std::filesystem::path& file, const std::string& needle) {
    std::string bytes = readAll(file);
    size_t at = bytes.find(needle);
    if (at == std::string::npos) throw std::runtime_error("nothing to damage");
    bytes[at + needle.size() / 2] ^= 0x5a;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Sets the sizes an entry declares, in its local header and in the directory, as a hostile
// archive may: the bytes inflate to far more than the directory says. The entry named, or the
// first one.
inline void declareSize(const std::filesystem::path& file, uint32_t size, const std::string& name = "") {
    std::string zip = readAll(file);
    auto le = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | uint8_t(zip[at + size_t(k)]);
        return v;
    };
    auto put = [&](size_t at) {
        for (int k = 0; k < 4; ++k) zip[at + size_t(k)] = char((size >> (8 * k)) & 0xff);
    };
    const size_t eocd = zip.rfind(std::string("PK\x05\x06", 4));
    if (eocd == std::string::npos) throw std::runtime_error("no zip directory to patch");
    size_t at = le(eocd + 16, 4);
    for (uint32_t n = le(eocd + 10, 2); n > 0; --n) {
        const uint32_t nameLen = le(at + 28, 2);
        if (name.empty() || zip.compare(at + 46, nameLen, name) == 0) {
            put(at + 24);                // the directory's uncompressed size
            put(le(at + 42, 4) + 22);    // the local header's
            if (name.empty()) break;
        }
        at += 46 + nameLen + le(at + 30, 2) + le(at + 32, 2);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << zip;
}

}  // namespace sky::test

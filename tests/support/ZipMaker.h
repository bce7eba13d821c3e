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
// archive may: the bytes inflate to far more than the directory says. The archive's one entry.
inline void declareSize(const std::filesystem::path& file, uint32_t size) {
    std::string bytes = readAll(file);
    auto patch = [&](const char* signature, size_t offset) {
        const size_t at = bytes.find(signature);
        if (at == std::string::npos) throw std::runtime_error("no zip header to patch");
        for (int k = 0; k < 4; ++k) bytes[at + offset + size_t(k)] = char((size >> (8 * k)) & 0xff);
    };
    patch("PK\x03\x04", 22);
    patch("PK\x01\x02", 24);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace sky::test

#pragma once
// A whole file's bytes, or an empty string when it cannot be read.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace sky::test {

inline std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace sky::test

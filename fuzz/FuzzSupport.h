#pragma once
// What the fuzz targets share: a folder of their own for the files an input becomes, a look at
// everything an input left in it, and the check of a property, which stops the run so that
// libFuzzer keeps the input that broke it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace sky::fuzz {

// Stops the run (libFuzzer keeps the input) unless the property holds.
void require(bool holds, std::string_view what);

// A fresh folder under the system's temporary folder, for the whole run; clear() empties it
// between inputs, and it goes when the run ends.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& root() const { return root_; }
    void clear() const;

private:
    std::filesystem::path root_;
};

// Every path under `folder`, relative with "/" between parts, and what it is ("file", "folder",
// "link" or "other"), found without following links.
std::map<std::string, std::string> listTree(const std::filesystem::path& folder);

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, std::string_view bytes);
inline std::string_view bytesOf(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace sky::fuzz

/*
 * Gives the fuzz targets a temporary folder, whole-file reads and writes, a listing of a folder
 * tree, and a check that aborts the process when it fails. Writing goes through that same check,
 * so a target never carries on with a file that could not be written. Reading has no such check: a
 * file that can't be opened reads as empty.
 */
#include "FuzzSupport.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sky::fuzz {

namespace fs = std::filesystem;

void require(bool holds, std::string_view what) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %.*s\n", int(what.size()), what.data());
    // abort() runs no destructors, so a broken property leaves the Sandbox folder and its files on
    // disk.
    std::abort();
}

Sandbox::Sandbox() {
    // mkdtemp writes the name it chose over the six X's, so it needs this string's own buffer.
    std::string pattern = (fs::temp_directory_path() / "skypop-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder for the fuzz target");
    root_ = pattern;
}

Sandbox::~Sandbox() {
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void Sandbox::clear() const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path(), ec);
}

std::map<std::string, std::string> listTree(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    std::error_code ec;
    // An error ends the walk and keeps what was found so far; a missing folder gives an empty map.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const auto status = it->symlink_status(ec);
        const char* kind = fs::is_symlink(status) ? "link" : fs::is_directory(status) ? "folder"
                           : fs::is_regular_file(status) ? "file" : "other";
        tree[it->path().lexically_relative(folder).generic_string()] = kind;
    }
    return tree;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // The stream buffers, so a failed write may show only once it is flushed.
    require(bool(out.flush()), "the fuzz target can write its files");
}

}  // namespace sky::fuzz

#include "platform/archive/ZipUnpacker.h"

#include <zip.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace sky {

namespace fs = std::filesystem;

bool isSafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string_view::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // "C:x" on the phone a file came from
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

}  // namespace

void unpackZip(const fs::path& archive, const fs::path& folder, const std::function<void(std::string_view)>& onEntry,
               const UnpackLimits& limits) {
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(archive.c_str(), ZIP_RDONLY, &code));
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        fail(archive.filename().string() + ": " + why);
    }
    uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* raw = zip_get_name(zip.get(), zip_uint64_t(index), ZIP_FL_ENC_RAW);
        if (!raw) fail(archive.filename().string() + ": " + zip_strerror(zip.get()));
        const std::string name = raw;
        onEntry(name);
        if (!isSafeEntryName(name)) continue;
        const size_t slash = name.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : name.substr(0, slash);
        const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
        std::error_code ec;
        if (!dir.empty()) {
            fs::create_directories(folder / dir, ec);
            if (ec) fail(name + ": the folder can't be made (" + ec.message() + ")");
        }
        if (file.empty()) continue;  // a folder entry; its files follow

        std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(zip.get(), zip_uint64_t(index), 0));
        if (!entry) fail(name + ": " + zip_strerror(zip.get()));
        const fs::path target = folder / name;
        const fs::path part = target.string() + ".part";
        std::unique_ptr<std::FILE, FileCloser> out(std::fopen(part.c_str(), "wb"));
        if (!out) fail(name + ": can't be written");
        auto abandon = [&](const std::string& why) {
            out.reset();
            fs::remove(part, ec);
            fail(name + ": " + why);
        };
        char buffer[2048];
        zip_int64_t n;
        while ((n = zip_fread(entry.get(), buffer, sizeof buffer)) > 0) {
            total += uint64_t(n);
            if (total > limits.maxTotalBytes)
                abandon("the catalogue unpacks to more than " + std::to_string(limits.maxTotalBytes) + " bytes");
            if (std::fwrite(buffer, 1, size_t(n), out.get()) != size_t(n)) abandon("can't be written");
        }
        if (n < 0) abandon(zip_file_strerror(entry.get()));
        if (std::fclose(out.release()) != 0) abandon("can't be written");
        fs::rename(part, target, ec);
        if (ec) abandon("can't be written (" + ec.message() + ")");
    }
}

}  // namespace sky

#include "platform/archive/ZipUnpacker.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/text/Printable.h"

namespace sky {

namespace fs = std::filesystem;

std::optional<std::string> normalisedEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/') return std::nullopt;
    if (name.find('\\') != std::string_view::npos) return std::nullopt;
    // A control character is in no real file name, and a line break in one would split the
    // line that records it: C0, DEL, and C1 as UTF-8 spells it.
    for (size_t k = 0; k < name.size(); ++k) {
        const auto c = static_cast<unsigned char>(name[k]);
        if (c < 0x20 || c == 0x7f) return std::nullopt;
        if (c == 0xc2 && k + 1 < name.size() && static_cast<unsigned char>(name[k + 1]) >= 0x80 &&
            static_cast<unsigned char>(name[k + 1]) <= 0x9f)
            return std::nullopt;
    }
    std::string out;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '/';
            out.append(part);
        }
        start = end + 1;
    }
    // Checked on the name as it will be written: "./C:x" is "C:x", a drive on the phone a file
    // came from.
    if (out.size() >= 2 && out[1] == ':') return std::nullopt;
    return out;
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

constexpr uint64_t kFileCostBytes = 16 * 1024;

std::string mib(uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// The entry count from the end-of-directory record, read from the archive's last bytes:
// libzip reads the whole directory when it opens an archive, and 10,000 entries of a hostile
// one would cost a frame before their number could be refused. Nothing when there is no
// record (libzip then says what is wrong); 0xffff when it defers to a zip64 record.
std::optional<uint32_t> declaredEntryCount(const fs::path& archive) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(archive.c_str(), "rb"));
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return std::nullopt;
    const long size = std::ftell(f.get());
    const long tail = std::min<long>(size, 22 + 0xffff);  // the record and the longest comment
    if (tail < 22 || std::fseek(f.get(), size - tail, SEEK_SET) != 0) return std::nullopt;
    std::string bytes(size_t(tail), '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return std::nullopt;
    const size_t at = bytes.rfind(std::string("PK\x05\x06", 4));
    if (at == std::string::npos || at + 22 > bytes.size()) return std::nullopt;
    return uint32_t(static_cast<unsigned char>(bytes[at + 10])) | uint32_t(static_cast<unsigned char>(bytes[at + 11])) << 8;
}

}  // namespace

struct ZipUnpacker::Impl {
    fs::path archive;
    fs::path folder;
    UnpackLimits limits;
    std::unique_ptr<zip_t, ZipCloser> zip;
    size_t next = 0;  // the entry to start next
    uint64_t total = 0;
    // The entry being written, when one spans several steps.
    std::unique_ptr<zip_file_t, EntryCloser> entry;
    std::unique_ptr<std::FILE, FileCloser> out;
    uint64_t entryBytes = 0;
    fs::path target, part;
    std::string shownName;  // the entry's name as it may appear in a message

    [[noreturn]] void abandon(const std::string& why) {
        out.reset();
        entry.reset();
        std::error_code ec;
        fs::remove(part, ec);
        fail(shownName + ": " + why);
    }
};

ZipUnpacker::ZipUnpacker(const fs::path& archive, fs::path folder, UnpackLimits limits) : impl_(std::make_unique<Impl>()) {
    Impl& i = *impl_;
    i.archive = archive;
    i.folder = std::move(folder);
    i.limits = std::move(limits);
    const std::string archiveName = archive.filename().string();
    if (auto declared = declaredEntryCount(archive); declared && *declared > i.limits.maxEntries)
        fail(archiveName + ": " + (*declared == 0xffff ? std::string("65535 or more") : std::to_string(*declared)) +
             " entries, more than the " + std::to_string(i.limits.maxEntries) + " a catalogue may have");
    int code = 0;
    i.zip.reset(zip_open(archive.c_str(), ZIP_RDONLY, &code));
    if (!i.zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        fail(archiveName + ": " + why);
    }
    const zip_int64_t count = zip_get_num_entries(i.zip.get(), 0);
    // From the directory alone, before a byte is written: an archive beyond the limits is
    // refused whole, however its entries would have unpacked.
    if (count < 0 || uint64_t(count) > i.limits.maxEntries)
        fail(archiveName + ": " + std::to_string(count) + " entries, more than the " + std::to_string(i.limits.maxEntries) +
             " a catalogue may have");
    uint64_t declared = 0;
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(i.zip.get(), zip_uint64_t(index), ZIP_FL_ENC_RAW, &st) != 0 || !st.name)
            fail(archiveName + ": " + zip_strerror(i.zip.get()));
        UnpackedEntry e;
        e.name = st.name;
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        e.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
        const auto path = normalisedEntryName(e.name);
        e.passedOver = !path || (i.limits.isReserved && !path->empty() && i.limits.isReserved(*path));
        e.path = path.value_or("");
        e.folder = e.name.ends_with('/') || e.path.empty();
        if (!e.passedOver && !e.folder) {
            if (e.size > i.limits.maxEntryBytes)
                fail(printable(e.name, 256) + ": " + std::to_string(e.size) + " bytes, more than the " +
                     mib(i.limits.maxEntryBytes) + " an entry may have");
            declared += e.size;
        }
        entries_.push_back(std::move(e));
    }
    if (declared > i.limits.maxTotalBytes)
        fail(archiveName + ": unpacks to " + std::to_string(declared) + " bytes, more than the " + mib(i.limits.maxTotalBytes) +
             " a catalogue may have");
}

ZipUnpacker::~ZipUnpacker() {
    if (impl_ && impl_->out) {
        impl_->out.reset();
        std::error_code ec;
        fs::remove(impl_->part, ec);
    }
}

bool ZipUnpacker::step(uint64_t budgetBytes, const std::function<void(std::string_view)>& onEntry) {
    Impl& i = *impl_;
    const uint64_t budget = budgetBytes == 0 ? UINT64_MAX : budgetBytes;
    uint64_t written = 0;
    while (written < budget) {
        if (!i.entry) {
            if (i.next >= entries_.size()) return true;
            const UnpackedEntry& e = entries_[i.next++];
            onEntry(e.name);
            if (e.passedOver) continue;
            i.shownName = printable(e.name, 256);
            const size_t slash = e.path.rfind('/');
            const std::string dir = e.folder ? e.path : slash == std::string::npos ? "" : e.path.substr(0, slash);
            std::error_code ec;
            if (!dir.empty()) {
                fs::create_directories(i.folder / dir, ec);
                if (ec) fail(i.shownName + ": the folder can't be made (" + ec.message() + ")");
            }
            if (e.folder) continue;  // its files follow
            i.entry.reset(zip_fopen_index(i.zip.get(), zip_uint64_t(i.next - 1), 0));
            if (!i.entry) fail(i.shownName + ": " + zip_strerror(i.zip.get()));
            i.target = i.folder / e.path;
            i.part = i.target.string() + ".part";
            i.out.reset(std::fopen(i.part.c_str(), "wb"));
            if (!i.out) {
                i.entry.reset();
                fail(i.shownName + ": can't be written");
            }
            i.entryBytes = 0;
            // Making a file costs about what writing this much does: a slice of many small
            // entries is no longer than one of a few large ones.
            written += kFileCostBytes;
        }
        const UnpackedEntry& e = entries_[i.next - 1];
        char buffer[2048];
        bool ended = false;
        while (written < budget) {
            const zip_int64_t n = zip_fread(i.entry.get(), buffer, sizeof buffer);
            if (n < 0) i.abandon(zip_file_strerror(i.entry.get()));
            if (n == 0) {
                ended = true;
                break;
            }
            written += uint64_t(n);
            i.entryBytes += uint64_t(n);
            i.total += uint64_t(n);
            // The directory's sizes were checked; these are the bytes that really came out.
            if (i.entryBytes > e.size || i.entryBytes > i.limits.maxEntryBytes)
                i.abandon("unpacks to more than the " + std::to_string(e.size) + " bytes it declares");
            if (i.total > i.limits.maxTotalBytes)
                i.abandon("the catalogue unpacks to more than " + mib(i.limits.maxTotalBytes));
            if (std::fwrite(buffer, 1, size_t(n), i.out.get()) != size_t(n)) i.abandon("can't be written");
        }
        if (!ended) return false;  // the budget ran out inside the entry
        i.entry.reset();
        if (std::fclose(i.out.release()) != 0) i.abandon("can't be written");
        std::error_code ec;
        fs::rename(i.part, i.target, ec);
        if (ec) i.abandon("can't be written (" + ec.message() + ")");
    }
    return i.next >= entries_.size() && !i.entry;
}

void unpackZip(const fs::path& archive, const fs::path& folder, const std::function<void(std::string_view)>& onEntry,
               const UnpackLimits& limits) {
    ZipUnpacker unpacker(archive, folder, limits);
    unpacker.step(0, onEntry);
}

}  // namespace sky

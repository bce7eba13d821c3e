#include "platform/storage/FolderSwap.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/text/Printable.h"

namespace sky {

namespace {

// A record lists at most a few hundred files; one past this was not written by us.
constexpr uint64_t kMaxRecordBytes = 1 << 20;

std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A path as the record keeps it: relative, normalised, no control character.
bool plainPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The folders this copy swaps in now: the lock is per open file, so it would not stop a second
// swap of our own, and in the browser it stops nothing.
std::mutex activeMutex;
std::set<std::string> active;

// The set in use: the record, else what the owner says a folder without one holds.
FileSet currentSet(const SafeFolder& folder, const SwapOptions& o) {
    if (folder.kind(o.record) == SafeFolder::Kind::File) {
        try {
            return FolderSwap::parseRecord(folder.readFile(o.record, kMaxRecordBytes), o.isReserved);
        } catch (const std::exception&) {
            // Unreadable: it counts as no record at all.
        }
    }
    return o.unrecorded ? o.unrecorded(folder) : FileSet{};
}

}  // namespace

struct FolderSwap::Op {
    bool in;  // a new file coming in; else what stands at `path` going aside
    std::string path;
};

namespace {

// One switch between the set in use and a prepared one, worked out from what the two working
// folders still hold: a new file still in STAGING has not come in, and whatever stands at its
// place is in the way. So the same steps finish a switch that a killed copy left half-way.
struct Switch {
    const SafeFolder& folder;
    const SwapOptions& o;
    std::string staging, backup;
    const FileSet& next;

    bool waiting(const std::string& path) const {
        return folder.kind(staging + "/" + path) != SafeFolder::Kind::None;
    }

    std::vector<FolderSwap::Op> plan(const FileSet& before) const {
        std::vector<FolderSwap::Op> ops;
        std::set<std::string> planned;
        auto aside = [&](const std::string& path) {
            if (o.isReserved && o.isReserved(path)) return;
            if (planned.insert(path).second) ops.push_back({false, path});
        };
        aside(o.keyFile);
        for (const auto& [path, mark] : before) aside(path);
        for (const auto& [path, mark] : next) {
            // A file where the new one needs a folder ("pic" before "pic/a.png") is in the way too.
            for (std::string up = parentOf(path); !up.empty(); up = parentOf(up)) aside(up);
            aside(path);
        }
        for (const auto& [path, mark] : next)
            if (path != o.keyFile) ops.push_back({true, path});
        ops.push_back({true, o.keyFile});
        return ops;
    }

    void run(const FolderSwap::Op& op) const {
        const SafeFolder::Kind there = folder.kind(op.path);
        if (op.in) {
            if (!waiting(op.path)) return;  // came in already
            if (!folder.move(staging + "/" + op.path, op.path))
                throw std::runtime_error(printable(op.path, 256) + ": can't be written (" + std::strerror(errno) + ")");
            return;
        }
        if (there == SafeFolder::Kind::None) return;
        // A new file that came in stays; a folder stays unless a new file needs its place.
        if (next.count(op.path) ? !waiting(op.path) : there == SafeFolder::Kind::Folder) return;
        if (!folder.move(op.path, backup + "/" + op.path))
            throw std::runtime_error(printable(op.path, 256) + ": can't be moved aside (" + std::strerror(errno) + ")");
        folder.pruneEmptyFolders(parentOf(op.path));
    }

    // The new set is in: recorded, and the working folder, now empty of files, gone.
    void record() const {
        folder.writeFile(o.record, FolderSwap::recordText(next));
        folder.remove(staging);
    }

    // What came in goes, and what went aside comes back, the key file last of each.
    void undo() const {
        std::vector<std::string> in;
        if (next.count(o.keyFile)) in.push_back(o.keyFile);
        for (const auto& [path, mark] : next)
            if (path != o.keyFile) in.push_back(path);
        for (const std::string& path : in)
            if (!waiting(path) && folder.kind(path) == SafeFolder::Kind::File) {
                folder.remove(path);
                folder.pruneEmptyFolders(parentOf(path));
            }
        std::vector<std::string> back = folder.filesUnder(backup);
        std::stable_partition(back.begin(), back.end(), [&](const std::string& p) { return p != o.keyFile; });
        for (const std::string& path : back) folder.move(backup + "/" + path, path);
        folder.remove(staging);
        folder.remove(backup);
    }
};

}  // namespace

// The folder's lock, held by this copy, and the folder marked as ours while it is.
struct FolderSwap::Lock {
    int fd = -1;
    std::string key;

    static std::unique_ptr<Lock> take(const SafeFolder& folder, const std::string& name) {
        auto lock = std::make_unique<Lock>();
        lock->key = folder.path().lexically_normal().string();
        {
            std::lock_guard<std::mutex> hold(activeMutex);
            if (!active.insert(lock->key).second) return nullptr;
        }
        for (int attempt = 0; attempt < 2 && lock->fd < 0; ++attempt) {
            lock->fd = ::openat(folder.fd(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
            struct stat st {};
            if (lock->fd >= 0 && (::fstat(lock->fd, &st) != 0 || !S_ISREG(st.st_mode))) {
                ::close(lock->fd);
                lock->fd = -1;
                errno = EINVAL;
            }
            // A link or a pipe where the lock belongs is none of ours: it goes, itself, and a
            // file of our own takes its place.
            if (lock->fd < 0 && (errno == ELOOP || errno == EINVAL)) folder.remove(name);
        }
        if (lock->fd < 0)
            throw std::runtime_error(name + " can't be opened (" + std::strerror(errno) + ")");
        if (::flock(lock->fd, LOCK_EX | LOCK_NB) != 0) return nullptr;
        return lock;
    }

    ~Lock() {
        if (fd >= 0) ::close(fd);  // also lets the lock go
        std::lock_guard<std::mutex> hold(activeMutex);
        active.erase(key);
    }
};

FolderSwap::FolderSwap(std::filesystem::path folder, SwapOptions options)
    : options_(std::move(options)), folder_(std::make_unique<SafeFolder>(std::move(folder), true)) {
    lock_ = Lock::take(*folder_, options_.lock);
    if (!lock_) throw Busy("another copy of the game is at work in " + folder_->path().filename().string());
    settleLocked(*folder_, options_);
    static std::atomic<unsigned> serial{0};
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(++serial);
    stagingName_ = options_.staging + "." + tag;
    backupName_ = options_.backup + "." + tag;
    if (::mkdirat(folder_->fd(), stagingName_.c_str(), 0755) != 0)
        throw std::runtime_error(stagingName_ + " can't be made (" + std::strerror(errno) + ")");
}

FolderSwap::~FolderSwap() {
    if (stage_ != Stage::Done) abandon();
}

void FolderSwap::prepared(FileSet next) {
    next_ = std::move(next);
    // Written into the working folder: from here a copy killed at any point has the new set
    // finished by the next one.
    folder_->writeFile(stagingName_ + "/" + options_.record, recordText(next_));
    before_ = currentSet(*folder_, options_);
    ops_ = Switch{*folder_, options_, stagingName_, backupName_, next_}.plan(before_);
    stage_ = Stage::Switching;
}

bool FolderSwap::step(size_t budget) {
    const Switch s{*folder_, options_, stagingName_, backupName_, next_};
    budget = std::max<size_t>(budget, 1);
    if (stage_ == Stage::Switching) {
        try {
            for (size_t n = 0; n < budget && opsMade_ < ops_.size(); ++n) s.run(ops_[opsMade_++]);
            if (opsMade_ < ops_.size()) return false;
            s.record();
        } catch (...) {
            s.undo();
            stage_ = Stage::Done;
            throw;
        }
        leftovers_ = folder_->filesUnder(backupName_);
        stage_ = Stage::Cleaning;
        return false;
    }
    if (stage_ == Stage::Cleaning) {
        for (size_t n = 0; n < budget && !leftovers_.empty(); ++n) {
            folder_->remove(backupName_ + "/" + leftovers_.back());
            leftovers_.pop_back();
        }
        if (!leftovers_.empty()) return false;
        folder_->remove(backupName_);
        stage_ = Stage::Done;
    }
    return stage_ == Stage::Done;
}

void FolderSwap::abandon() {
    const Switch s{*folder_, options_, stagingName_, backupName_, next_};
    if (stage_ == Stage::Switching) s.undo();
    folder_->remove(stagingName_);
    folder_->remove(backupName_);
    stage_ = Stage::Done;
}

FolderSwap::Found FolderSwap::settle(const std::filesystem::path& folder, const SwapOptions& options) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return Found::Nothing;
    SafeFolder f(folder, false);
    std::unique_ptr<Lock> lock = Lock::take(f, options.lock);
    if (!lock) return Found::Busy;
    return settleLocked(f, options);
}

FolderSwap::Found FolderSwap::settleLocked(const SafeFolder& folder, const SwapOptions& o) {
    Found found = Found::Nothing;
    const std::string stagingDot = o.staging + ".", backupDot = o.backup + ".";
    for (const std::string& name : folder.list("")) {
        if (!name.starts_with(stagingDot)) continue;
        const std::string backup = backupDot + name.substr(stagingDot.size());
        if (folder.kind(name + "/" + o.record) != SafeFolder::Kind::File) {
            folder.remove(name);
            folder.remove(backup);
            if (found == Found::Nothing) found = Found::Dropped;
            continue;
        }
        const FileSet next = parseRecord(folder.readFile(name + "/" + o.record, kMaxRecordBytes), o.isReserved);
        const Switch s{folder, o, name, backup, next};
        for (const Op& op : s.plan(currentSet(folder, o))) s.run(op);
        s.record();
        found = Found::Finished;
    }
    // What is left of switches that were done: the old files.
    for (const std::string& name : folder.list(""))
        if (name.starts_with(backupDot)) folder.remove(name);
    return found;
}

std::string FolderSwap::recordText(const FileSet& set) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const auto& [path, mark] : set) {
        out += std::to_string(mark.crc) + ' ' + std::to_string(mark.size) + ' ';
        for (char c : path) {
            const auto b = static_cast<unsigned char>(c);
            if (b <= 0x20 || b == 0x7f || c == '%') {
                out += '%';
                out += hex[b >> 4];
                out += hex[b & 15];
            } else {
                out += c;
            }
        }
        out += '\n';
    }
    return out;
}

FileSet FolderSwap::parseRecord(std::string_view text, const std::function<bool(std::string_view)>& isReserved) {
    FileSet set;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const size_t a = line.find(' '), b = a == std::string_view::npos ? a : line.find(' ', a + 1);
        if (b == std::string_view::npos) continue;
        FileMark mark{0, 0, true};
        if (std::from_chars(line.data(), line.data() + a, mark.crc).ptr != line.data() + a) continue;
        if (std::from_chars(line.data() + a + 1, line.data() + b, mark.size).ptr != line.data() + b) continue;
        std::string path;
        bool ok = true;
        for (size_t k = b + 1; k < line.size() && ok; ++k) {
            if (line[k] != '%') {
                path += line[k];
                continue;
            }
            const int hi = k + 2 < line.size() ? hexDigit(line[k + 1]) : -1, lo = hi < 0 ? -1 : hexDigit(line[k + 2]);
            ok = lo >= 0;
            path += char(hi * 16 + lo);
            k += 2;
        }
        if (ok && plainPath(path) && !(isReserved && isReserved(path))) set[path] = mark;
    }
    return set;
}

}  // namespace sky

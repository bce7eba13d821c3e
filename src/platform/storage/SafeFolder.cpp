/*
 * Works on a folder tree through descriptors. A call splits its relative path, parentOf walks down
 * from fd_ one folder at a time, and the last part is then handled by an *at call on the folder
 * reached. The Parent that parentOf returns closes the descriptor it owns when it goes out of
 * scope, while fd_ lives as long as the object. Reading and writing throw on failure, makeFolders
 * and move return false, and removing or listing goes as far as it can without a report.
 */
#include "platform/storage/SafeFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/storage/RegularFile.h"

namespace sky {

namespace {

// Deeper than any path a catalogue may name: a tree built to exhaust the stack is left there.
constexpr int kMaxDepth = 64;

// O_NOFOLLOW looks at the last part of a path only, so name must be a single part for a link to be
// refused.
int openFolderAt(int dirFd, const char* name) {
    return ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The parts of a relative path; "." and ".." come back as they are, for the caller to refuse.
std::vector<std::string> parts(std::string_view rel) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string_view::npos) end = rel.size();
        // Empty parts are dropped: "a//b/" gives "a" and "b", and both "" and "/" give none.
        if (end > start) out.emplace_back(rel.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool climbs(const std::vector<std::string>& p) {
    for (const std::string& part : p)
        if (part == "." || part == "..") return true;
    return false;
}

std::string parentPath(std::string_view rel) {
    const size_t slash = rel.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(rel.substr(0, slash));
}

// The names in an open folder; the descriptor stays open.
std::vector<std::string> listFolder(int fd) {
    std::vector<std::string> names;
    // closedir closes the descriptor it was given, so it gets a copy. The copy shares its reading
    // position with fd, hence the rewind before the first readdir.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return names;
    DIR* d = ::fdopendir(copy);
    if (!d) {
        ::close(copy);
        return names;
    }
    ::rewinddir(d);
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    ::closedir(d);
    return names;
}

SafeFolder::Kind kindAt(int dirFd, const char* name, uint64_t* bytes = nullptr) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return SafeFolder::Kind::None;
    // Set for whatever entry exists, folders and links included; left alone when there is none.
    if (bytes) *bytes = uint64_t(st.st_size);
    if (S_ISREG(st.st_mode)) return SafeFolder::Kind::File;
    if (S_ISDIR(st.st_mode)) return SafeFolder::Kind::Folder;
    return SafeFolder::Kind::Other;
}

}  // namespace

// A top-level name borrows the SafeFolder's own fd_, which must stay open after the Parent is
// gone.
SafeFolder::Parent::~Parent() {
    if (owned && fd >= 0) ::close(fd);
}

SafeFolder::SafeFolder(std::filesystem::path folder, bool create) : path_(std::move(folder)) {
    if (create) {
        std::error_code ec;
        // The error is not looked at: if the folder is still missing, the open below fails and
        // throws.
        std::filesystem::create_directories(path_, ec);
    }
    fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error(path_.string() + ": can't be opened (" + std::strerror(errno) + ")");
}

SafeFolder::~SafeFolder() {
    if (fd_ >= 0) ::close(fd_);
}

// The -1 keeps the moved-from object's destructor from closing the descriptor now held here.
SafeFolder::SafeFolder(SafeFolder&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }

SafeFolder::Parent SafeFolder::parentOf(std::string_view rel, bool create) const {
    std::vector<std::string> p = parts(rel);
    Parent out;
    // Only downwards: ".." would walk out of the folder.
    if (p.empty() || climbs(p) || (!rel.empty() && rel.front() == '/')) {
        errno = EINVAL;
        return out;
    }
    out.leaf = p.back();
    p.pop_back();
    out.fd = fd_;
    // For "art/ui/a.png" the leaf is "a.png": art is opened from fd_, ui from art, and art is
    // closed once ui is open. owned is false on the first step, so fd_ is never closed here.
    for (const std::string& part : p) {
        int next = openFolderAt(out.fd, part.c_str());
        // EEXIST means someone else made the entry since the first try; the second open still
        // refuses it if it is a link or a file.
        if (next < 0 && errno == ENOENT && create && (::mkdirat(out.fd, part.c_str(), 0755) == 0 || errno == EEXIST))
            next = openFolderAt(out.fd, part.c_str());
        if (out.owned) ::close(out.fd);
        out.fd = next;
        out.owned = next >= 0;
        if (next < 0) return out;
    }
    return out;
}

SafeFolder::Kind SafeFolder::kind(std::string_view rel, uint64_t* bytes) const {
    if (parts(rel).empty()) return Kind::Folder;
    Parent at = parentOf(rel, false);
    return at.fd < 0 ? Kind::None : kindAt(at.fd, at.leaf.c_str(), bytes);
}

std::string SafeFolder::readFile(std::string_view rel, uint64_t maxBytes) const {
    const std::string name(rel);
    Parent at = parentOf(rel, false);
    std::string error;
    std::optional<std::string> text;
    // errno is still the one parentOf left, EINVAL for a path it refuses, so it is read before
    // anything else can change it.
    if (at.fd < 0) error = name + ": " + std::strerror(errno);
    else text = readRegularFileAt(at.fd, at.leaf, O_NOFOLLOW, size_t(maxBytes), error);
    if (!text) throw std::runtime_error(name + " can't be read (" + error + ")");
    return *text;
}

void SafeFolder::writeFile(std::string_view rel, std::string_view bytes) const {
    const std::string name(rel);
    auto fail = [&](int code) { throw std::runtime_error(name + " can't be written (" + std::strerror(code) + ")"); };
    Parent at = parentOf(rel, true);
    if (at.fd < 0) fail(errno);
    const std::string part = at.leaf + ".part";
    // Clears what an interrupted write left behind, even a folder; O_EXCL below then fails if
    // anything has taken the name again.
    removeAt(at.fd, part, 0);
    const int fd = ::openat(at.fd, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) fail(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes sets no errno and would loop for ever, so it counts as EIO. The
        // code is kept before close and unlinkat can change errno.
        if (n <= 0) {
            const int code = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlinkat(at.fd, part.c_str(), 0);
            fail(code);
        }
        done += size_t(n);
    }
    // close can be the first to report a failed write, so it is checked before the rename puts the
    // new file in place of the old.
    if (::close(fd) != 0 || ::renameat(at.fd, part.c_str(), at.fd, at.leaf.c_str()) != 0) {
        const int code = errno;
        ::unlinkat(at.fd, part.c_str(), 0);
        fail(code);
    }
}

bool SafeFolder::makeFolders(std::string_view rel) const {
    if (parts(rel).empty()) return true;
    Parent at = parentOf(rel, true);
    if (at.fd < 0) return false;
    if (::mkdirat(at.fd, at.leaf.c_str(), 0755) == 0) return true;
    // An existing folder is a success; a link to a folder is of kind Other and gives false.
    return errno == EEXIST && kindAt(at.fd, at.leaf.c_str()) == Kind::Folder;
}

bool SafeFolder::move(std::string_view from, std::string_view to) const {
    Parent source = parentOf(from, false);
    if (source.fd < 0) return false;
    // Looked up after the source, so a missing source folder does not leave new folders made for
    // the target.
    Parent target = parentOf(to, true);
    if (target.fd < 0) return false;
    return ::renameat(source.fd, source.leaf.c_str(), target.fd, target.leaf.c_str()) == 0;
}

void SafeFolder::removeAt(int dirFd, const std::string& name, int depth) const {
    if (::unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT) return;
    // A folder (unlinkat refuses one); a link to a folder was removed above, as a link.
    if (depth >= kMaxDepth) return;
    const int sub = openFolderAt(dirFd, name.c_str());
    if (sub < 0) return;
    // The names are gathered before the first removal, so the folder does not change while it is
    // being read. At depth 64 files still go, but a folder stays, and so do the folders above it,
    // as they are not empty.
    for (const std::string& child : listFolder(sub)) removeAt(sub, child, depth + 1);
    ::close(sub);
    ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
}

void SafeFolder::remove(std::string_view rel) const {
    Parent at = parentOf(rel, false);
    if (at.fd >= 0) removeAt(at.fd, at.leaf, 0);
}

void SafeFolder::pruneEmptyFolders(std::string_view rel) const {
    // "a/b/c" is followed by "a/b", then "a", then "", which ends the loop before this folder
    // itself. AT_REMOVEDIR fails on a folder with entries, and that stops the climb.
    for (std::string folder(rel); !parts(folder).empty(); folder = parentPath(folder)) {
        Parent at = parentOf(folder, false);
        if (at.fd < 0 || ::unlinkat(at.fd, at.leaf.c_str(), AT_REMOVEDIR) != 0) return;
    }
}

std::vector<std::string> SafeFolder::list(std::string_view rel) const {
    int fd;
    if (parts(rel).empty()) {
        // Opening "." anew gives a descriptor with its own reading position, to be closed below
        // like any other, leaving fd_ alone.
        fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
        Parent at = parentOf(rel, false);
        fd = at.fd < 0 ? -1 : openFolderAt(at.fd, at.leaf.c_str());
    }
    if (fd < 0) return {};
    std::vector<std::string> names = listFolder(fd);
    ::close(fd);
    return names;
}

std::vector<std::string> SafeFolder::filesUnder(std::string_view rel) const {
    std::vector<std::string> out;
    // Folders still to be listed, relative to rel, each with its depth; a list of our own rather
    // than recursion.
    std::vector<std::pair<std::string, int>> todo{{"", 0}};
    const std::string root = parts(rel).empty() ? std::string() : std::string(rel) + "/";
    while (!todo.empty()) {
        // Copied out, since pop_back destroys the entry.
        auto [folder, depth] = todo.back();
        todo.pop_back();
        for (const std::string& name : list(root + folder)) {
            const std::string path = folder.empty() ? name : folder + "/" + name;
            if (kind(root + path) == Kind::Folder) {
                // Links are of kind Other, so they are listed as files and never entered, and a
                // link back up cannot make a loop. With rel "art", the file art/ui/a.png comes out
                // as "ui/a.png".
                if (depth < kMaxDepth) todo.push_back({path, depth + 1});
            } else {
                out.push_back(path);
            }
        }
    }
    return out;
}

}  // namespace sky

#pragma once
// A folder opened once, and every path under it walked from there a part at a time without
// following a symbolic link: a link that stands in the folder is an entry like any other,
// moved or removed itself, never what it points to, so nothing outside the folder is ever
// written or removed through one. Paths are relative, with "/" between their parts.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sky {

class SafeFolder {
public:
    enum class Kind { None, File, Folder, Other };  // Other: a link, a pipe, a device

    // Opens the folder (making it, with its parents, when `create`); the folder itself may be
    // reached through links, as a user may have set it up. Throws std::runtime_error.
    SafeFolder(std::filesystem::path folder, bool create);
    ~SafeFolder();
    SafeFolder(SafeFolder&& other) noexcept;
    SafeFolder(const SafeFolder&) = delete;
    SafeFolder& operator=(const SafeFolder&) = delete;
    SafeFolder& operator=(SafeFolder&&) = delete;

    const std::filesystem::path& path() const { return path_; }
    int fd() const { return fd_; }

    // What stands at `rel`; None also when a part of the way is no folder. `bytes`, when
    // given, gets its size.
    Kind kind(std::string_view rel, uint64_t* bytes = nullptr) const;
    // The whole of `rel` when it is a regular file of at most `maxBytes` (a link is not
    // followed, and a pipe or a device does not block: RegularFile.h); throws
    // std::runtime_error naming it otherwise.
    std::string readFile(std::string_view rel, uint64_t maxBytes) const;
    // Writes `rel` whole: into REL.part, made new (whatever stood there removed, not followed),
    // then moved over `rel`, so a reader sees the old file or the new one. Throws.
    void writeFile(std::string_view rel, std::string_view bytes) const;
    // Makes the folder `rel` and its parents; false when an entry that is no folder is in the way.
    bool makeFolders(std::string_view rel) const;
    // Moves `from` to `to` (both in this folder), making the parents of `to`; an entry at `to`
    // is replaced as rename replaces one. false with errno on failure.
    bool move(std::string_view from, std::string_view to) const;
    // Removes `rel`: a file or a link itself, or a folder with everything in it. Anything that
    // is a link on the way is removed as a link; nothing outside the folder is touched.
    void remove(std::string_view rel) const;
    // Removes the folder `rel` if it is empty, then each parent up to this folder while empty.
    void pruneEmptyFolders(std::string_view rel) const;
    // The names in the folder `rel` ("" for this one), without "." and "..".
    std::vector<std::string> list(std::string_view rel) const;
    // Every file (anything but a folder) under the folder `rel`, as paths relative to `rel`.
    std::vector<std::string> filesUnder(std::string_view rel) const;

private:
    // A descriptor of the folder that holds `rel`'s last part (fd_ itself for a top-level
    // name) and that part; -1 when a part of the way is no folder. Makes missing folders
    // when `create`.
    struct Parent {
        int fd = -1;
        bool owned = false;
        std::string leaf;
        Parent() = default;
        Parent(Parent&& o) noexcept : fd(o.fd), owned(o.owned), leaf(std::move(o.leaf)) { o.owned = false; }
        Parent(const Parent&) = delete;
        ~Parent();
    };
    Parent parentOf(std::string_view rel, bool create) const;
    void removeAt(int dirFd, const std::string& name, int depth) const;

    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace sky

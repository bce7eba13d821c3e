#pragma once
// What the settings file asks of the file system it lives on, which differs by platform: the
// desktop's disk keeps a write once it is made, while the browser keeps its files in memory and
// copies them to the page's persistent storage when asked.
#include <filesystem>
#include <memory>

namespace sky {

class FileStore {
public:
    virtual ~FileStore() = default;
    // SQLite's journal mode there. WAL needs shared memory, which the browser's file system may
    // not give; a rollback journal works on any.
    virtual const char* journalMode() const = 0;
    // Told after every commit, with the file committed, so a store that holds its files in
    // memory can write that one back.
    virtual void committed(const std::filesystem::path& /*file*/) {}
};

// The desktop's disk: WAL, and a commit is kept once it is made.
std::shared_ptr<FileStore> diskStore();

}  // namespace sky

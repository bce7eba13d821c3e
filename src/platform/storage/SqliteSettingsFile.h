#pragma once
// The settings file as one small SQLite database with a single table,
// settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL).
//
// The journal mode comes from the FileStore the file lives on: WAL with synchronous=NORMAL on the
// desktop's disk, where a commit costs no fsync, so it does not stall a frame, and once it returns
// the data is in the OS and survives the game being killed (only a power cut can lose the last
// commit); a rollback journal in the browser, whose file system may give WAL no shared memory. The
// store hears of every commit, so one that keeps its files in memory can write them back.
//
// Whether a file is corrupt is decided by what SQLite says about the file itself, never by errors
// that could pass (a lock, a full disk, a folder without permission): moving a good file aside
// would lose the player's settings.
#include <filesystem>
#include <memory>

#include "platform/storage/SettingsFile.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sky {

class FileStore;

class SqliteSettingsFile : public SettingsFile {
public:
    // Nothing is touched until open(). `store` is the desktop's disk when empty.
    explicit SqliteSettingsFile(std::filesystem::path file, std::shared_ptr<FileStore> store = {});
    ~SqliteSettingsFile() override;

    SqliteSettingsFile(const SqliteSettingsFile&) = delete;
    SqliteSettingsFile& operator=(const SqliteSettingsFile&) = delete;

    std::string name() const override;
    std::optional<Failure> open(Contents& contents, int waitMs) override;
    bool readOnly() const override;
    std::optional<Contents> readAsItStands() override;
    std::optional<std::string> moveAside(std::string& error) override;
    std::optional<Failure> write(const std::vector<Change>& changes, int waitMs, Values& standing) override;

private:
    std::optional<Failure> prepareForWrites();
    std::optional<Failure> writeAll(const std::vector<Change>& changes, Values& standing);
    std::optional<Failure> raise(const std::string& key, int value, Values& standing);
    Failure failure(int code) const;
    void close();

    std::filesystem::path file_;
    std::shared_ptr<FileStore> store_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    Fault closedBy_ = Fault::Unusable;  // why the file is not open, for a write that finds it so
    bool hadSharedMemory_ = false;      // a -shm file was there before the last open made one
};

}  // namespace sky

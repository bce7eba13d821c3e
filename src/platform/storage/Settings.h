#pragma once
// The player's stored settings (volume, chosen balloon colours, parent options...), kept in one
// small SQLite file.
//
// Every row is loaded into memory when the file is opened, so reads never touch the disk and are
// cheap enough to do every frame. Writes change memory at once and stay pending until save(), which
// commits them all in one transaction. The file uses WAL with synchronous=NORMAL: a commit costs no
// fsync, so it does not stall a frame, and once save() returns the data is in the OS and survives
// the game being killed (only a power cut can lose the last commit).
//
// A file that is not a usable settings database is never repaired in place or deleted: it is moved
// aside next to the original so nothing is lost, the log says so, and the game starts from defaults.
//
// One Settings object per file, used from one thread.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sky {

class Log;

class Settings {
public:
    using Value = std::variant<int, std::string>;

    // Opens or creates the file (its folder too). Never throws for a missing, damaged or locked
    // file: those are reported to the log and the game runs on defaults.
    Settings(std::filesystem::path file, Log& log);
    ~Settings();  // saves pending writes

    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // A key that is absent, holds the other type, or holds something this game never writes
    // (an integer beyond 32 bits, a real, a blob) reads as the default.
    int getInt(std::string_view key, int defaultValue = 0) const;
    std::string getString(std::string_view key, std::string_view defaultValue = "") const;
    bool hasKey(std::string_view key) const;  // only keys with a value the game can read

    // Visible to reads at once; written to the file by the next save().
    void setInt(std::string_view key, int value);
    void setString(std::string_view key, std::string_view value);
    void deleteKey(std::string_view key);

    // Commits every pending write in one transaction. On failure the reason goes to the log and the
    // writes stay pending, so the next save() tries again. Never throws.
    void save();
    bool hasPending() const;

    // Every readable key, saved or pending, sorted by key.
    std::vector<std::pair<std::string, Value>> all() const;
    const std::filesystem::path& file() const;

private:
    struct Failure {
        bool damaged = false;  // the file itself is unusable, as opposed to locked or unreachable
        std::string reason;
    };

    std::optional<Failure> open();
    std::optional<Failure> load(sqlite3* db);
    std::optional<Failure> prepareForWrites();
    std::optional<std::filesystem::path> moveAside(std::string& error) const;
    std::string writePending();
    void set(std::string_view key, Value value);
    void close();

    std::filesystem::path file_;
    Log& log_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    std::map<std::string, Value, std::less<>> values_;
    std::set<std::string, std::less<>> pending_;  // keys whose row must be rewritten or removed
    // Rows holding values we cannot represent. They stay untouched in the file, but deleteKey()
    // must still be able to remove them.
    std::set<std::string, std::less<>> unreadable_;
};

}  // namespace sky

#pragma once
// The player's stored settings (the best score, the music choice, a few counters), kept in one
// SettingsFile.
//
// Every row is loaded into memory when the file is opened, so reads never touch the disk and are
// cheap enough to do every frame. Writes change memory at once and stay pending until save(), which
// writes them all in one batch.
//
// A file that is not a usable settings file is never repaired in place or deleted: it is moved
// aside next to the original so nothing is lost, the log says so, and the game starts from defaults.
//
// Another copy of the game (or a tool) may hold the file's lock at any time. The game's thread
// never waits for it: a save that meets a lock stays pending and retry(), called once a frame,
// writes it as soon as the file takes writes. A file that is locked or read-only when opened is
// still read (as it stands on disk), so the player sees their values either way.
//
// One Settings object per file, used from one thread.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/storage/SettingsFile.h"

namespace sky {

class Log;

namespace test {
struct SettingsProbe;
}

class Settings {
public:
    using Value = SettingsFile::Value;

    // Opens the file. Never throws for a missing, damaged or locked file: those are reported to
    // the log and the game runs on what could be read, else defaults.
    Settings(std::unique_ptr<SettingsFile> file, Log& log);
    ~Settings();  // saves pending writes, waiting a little for a lock since no frame is left to stall

    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // A key that is absent, holds the other type, or holds something this game never writes
    // (a real, a blob) reads as the default; an integer beyond 32 bits reads as the nearest
    // 32-bit one. A text that spells a 32-bit integer exactly ("1655", not "007") reads as that
    // integer.
    int getInt(std::string_view key, int defaultValue = 0) const;
    std::string getString(std::string_view key, std::string_view defaultValue = "") const;

    // Visible to reads at once; written to the file by the next save().
    void setInt(std::string_view key, int value);
    void setString(std::string_view key, std::string_view value);
    void deleteKey(std::string_view key);
    // Like setInt, for a record that must only ever go up: the save keeps whichever is larger,
    // this value or the one in the file at that moment (another copy of the game may have
    // written a higher one), and reads take the larger afterwards. True when the value went up
    // here (a write is pending); false when what is held already stands.
    bool raiseInt(std::string_view key, int value);

    // Writes every pending change in one batch. On failure the reason goes to the log (once for a
    // run of the same failure) and the writes stay pending, so the next save() tries again.
    // Never throws and never waits for a lock.
    void save();

    // Once a frame: finishes what a lock held up, a save that failed or a file that could not
    // be opened. Does nothing otherwise, so it costs nothing in the common case.
    void retry();

    // Told once, with the reason, when changes cannot be kept: for good (no usable folder, a
    // read-only file, writes still pending at the end) or, with `forNow` set, for the moment (a
    // save that failed, say on a full disk: every later save tries again and may well succeed).
    // Given at once if that is already known.
    void onCannotKeep(std::function<void(const std::string& reason, bool forNow)> handler);

    // Every readable key, saved or pending, sorted by key.
    std::vector<std::pair<std::string, Value>> all() const;

private:
    friend struct test::SettingsProbe;
    enum class Write { Set, Raise };  // a deleted key is one with no value left

    std::optional<SettingsFile::Failure> open(int waitMs);
    void cannotOpen(const SettingsFile::Failure& failure);
    void saveWaiting(int milliseconds);
    void set(std::string_view key, Value value, Write write = Write::Set);
    void cannotKeep(const std::string& reason, bool forNow = false);

    std::unique_ptr<SettingsFile> file_;
    Log& log_;
    SettingsFile::Values values_;
    std::map<std::string, Write, std::less<>> pending_;  // keys whose row must be rewritten or removed
    // Rows holding values we cannot represent. They stay untouched in the file, but deleteKey()
    // must still be able to remove them.
    std::set<std::string, std::less<>> unreadable_;
    bool reopen_ = false;       // the file was locked when opened: open it again when it is free
    bool retrySave_ = false;    // a save met a lock: write as soon as the file takes writes
    std::string lastFailure_;   // the save failure already logged
    std::optional<std::pair<std::string, bool>> cannotKeep_;  // the reason, and whether for now
    std::function<void(const std::string&, bool)> onCannotKeep_;
};

}  // namespace sky

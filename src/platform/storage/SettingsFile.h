#pragma once
// Where the stored settings live between runs: a file of key-value rows that is read whole when
// it is opened and written in batches, each batch all or nothing. Settings keeps the values and
// decides what to say and when to try again; a SettingsFile only says what went wrong, in one of
// the kinds below, with a reason a person can read.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace sky {

class SettingsFile {
public:
    using Value = std::variant<int, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;

    enum class Fault {
        Busy,      // another program holds the file's lock; it may let go at any moment
        Unusable,  // it cannot be opened or written (no folder, no permission, read-only, a full disk)
        Corrupt,   // it is not a settings file this game can use
    };
    struct Failure {
        Fault fault;
        std::string reason;
    };

    struct Contents {
        Values values;
        // Rows holding what this game never writes (a real, a blob): left alone in the file, but
        // a deleted key must still remove them.
        std::set<std::string, std::less<>> unreadable;
    };

    struct Change {
        std::string key;
        std::optional<Value> value;  // none: remove the row
        // For a record that only goes up: a number in the file at least as large stands.
        bool raise = false;
    };

    virtual ~SettingsFile() = default;

    // The file's name as the log shows it.
    virtual std::string name() const = 0;

    // Opens the file for reading and writing, making it (and its folder) if it is missing, and
    // reads every row. Waits up to `waitMs` for another program's lock. A file that reads but
    // cannot take writes still opens; its first write says why.
    virtual std::optional<Failure> open(Contents& contents, int waitMs) = 0;
    // After a successful open: the file can be read but never written.
    virtual bool readOnly() const = 0;

    // The rows as they stand on disk, read past any lock and without writing anything, for a file
    // that could not be opened; nothing when even that fails.
    virtual std::optional<Contents> readAsItStands() = 0;

    // Moves a corrupt file aside, under a name of its own beside it, so nothing of it is lost and
    // the next open starts afresh. The new name, or nothing with `error` set.
    virtual std::optional<std::string> moveAside(std::string& error) = 0;

    // Writes every change in one transaction, waiting up to `waitMs` for a lock. A raised record
    // that the file already beat is left as it is there and put in `standing`.
    virtual std::optional<Failure> write(const std::vector<Change>& changes, int waitMs, Values& standing) = 0;
};

// A value as an integer by the rules of Settings::getInt, which the raise of a record compares by too.
std::optional<int> intValue(const SettingsFile::Value& value);
// The one rule of a record that only goes up (the best score): what is there stands against
// `offered` when it is a number at least as large. The store of values (Settings::raiseInt,
// and its merge at open) and the file's write both ask this; the game only ever raises.
bool recordStands(const SettingsFile::Value* standing, int offered);

}  // namespace sky

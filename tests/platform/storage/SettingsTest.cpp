/*
 * Checks the settings store against real SQLite files in throwaway folders. A test typically opens
 * a Settings object on a file, writes through it, saves or destroys it, and then reads the file
 * back through a second Settings or a raw connection, since the first one's memory proves nothing
 * about the disk. Damage is made by overwriting bytes, contention by holding a lock from a raw
 * connection, and sudden death by forking a child. The inner blocks matter: they close one
 * connection, and so finish its last save, before the next step looks at the file. A test's
 * Settings objects usually share one log, so an expected line count covers every opening so far.
 */
#include "platform/storage/Settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/Log.h"
#include "platform/storage/FileStore.h"
#include "platform/storage/SqliteSettingsFile.h"
#include "support/KeptLines.h"
#include "support/ReadAll.h"
#include "support/SettingsProbe.h"

namespace fs = std::filesystem;
using sky::Settings;
using sky::test::hasKey;
using sky::test::hasPending;
using sky::test::KeptLines;
using sky::test::readAll;

namespace {

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string; the same string then holds the finished name.
        std::string pattern = (fs::temp_directory_path() / "skypop-storage-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    // The error_code form keeps a failed removal from throwing out of a destructor, which would
    // end the whole test run.
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Two copies would both remove the same folder, the first of them while the other was still in
    // use.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::unique_ptr<sky::SettingsFile> sqliteFile(const fs::path& path, std::shared_ptr<sky::FileStore> store = {}) {
    return std::make_unique<sky::SqliteSettingsFile>(path, std::move(store));
}

// The stream closes on return, so the bytes are in the file before a test opens it. Truncation
// matters when a longer file is replaced: none of its tail may remain.
void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Returned as a set because directory order is unspecified. It holds bare names and does not look
// into subfolders.
std::set<std::string> folderListing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A second, independent connection: builds files the way another program might, holds locks,
// and checks what really reached the disk.
class RawDb {
public:
    // sqlite3_open creates a missing database, which lets a test build a file from nothing. No
    // busy timeout is set, so a statement that meets another connection's lock fails at once
    // instead of waiting.
    explicit RawDb(const fs::path& path) {
        if (sqlite3_open(path.string().c_str(), &db_) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // Closing also rolls back an open transaction and gives up the connection's locks. Tests rely
    // on this when they reset a lock holder.
    ~RawDb() { sqlite3_close_v2(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs several statements separated by semicolons and stops at the first that fails. Rows from
    // a SELECT are dropped, so it serves only to show that the query works.
    void exec(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
        }
    }
    // typeof(value) and its text for one key, or nothing if the row is absent.
    std::optional<std::pair<std::string, std::string>> row(const std::string& key) {
        // If the prepare fails, for instance because there is no settings table yet, this stays
        // null, the step gives no row, and the caller sees the same empty result as for a missing
        // key.
        sqlite3_stmt* statement = nullptr;
        // The cast gives integers, text and blobs one comparable form, while typeof still tells
        // the integer 5 from the text '5'.
        sqlite3_prepare_v2(db_, "SELECT typeof(value), CAST(value AS TEXT) FROM settings WHERE key = ?1", -1,
                           &statement, nullptr);
        sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        std::optional<std::pair<std::string, std::string>> result;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            // SQLite owns the column text and frees it at the finalize below, so both values are
            // copied into strings first.
            result.emplace(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                           reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        }
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* db_ = nullptr;
};

// The value column has no declared type on purpose: SQLite then keeps an integer as an integer and
// text as text. A TEXT column would turn 3 into '3'.
const char* const kSchema = "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)";

class SettingsTest : public ::testing::Test {
protected:
    fs::path dbFile() const { return folder_.path() / "settings.db"; }
    fs::path inFolder(const std::string& name) const { return folder_.path() / name; }

    // Declaration order counts: kept_ is built on log_, so log_ must come first, and the folder is
    // destroyed last, after everything declared below it.
    TempFolder folder_;
    sky::Log log_;
    KeptLines kept_{log_};
};

// Tests compare the whole line, so a change to the message must be made here too, and in the
// corrupt-pages test, which spells out its beginning and end itself.
std::string movedAsideLine(const std::string& reason, const std::string& newName) {
    return "Settings: settings.db could not be read (" + reason + "); moved aside to " + newName +
           ", starting from defaults";
}

TEST_F(SettingsTest, AbsentKeysAndTypeMismatchesReadAsDefaults) {
    Settings settings(sqliteFile(dbFile()), log_);
    settings.setInt("volume", 4);
    settings.setString("name", "Pip");

    EXPECT_EQ(settings.getInt("missing"), 0);
    EXPECT_EQ(settings.getInt("missing", 7), 7);
    EXPECT_EQ(settings.getString("missing"), "");
    EXPECT_EQ(settings.getString("missing", "sky"), "sky");
    // The two mismatches differ: text is read as an int only when it spells one, which "Pip" does
    // not, while an int is never offered as text, so "volume" gives "loud" and not "4".
    EXPECT_EQ(settings.getInt("name", 5), 5);
    EXPECT_EQ(settings.getString("volume", "loud"), "loud");
    EXPECT_TRUE(hasKey(settings, "volume"));
    EXPECT_FALSE(hasKey(settings, "missing"));
    EXPECT_TRUE(kept_.lines().empty());
}

TEST_F(SettingsTest, WritesAreVisibleAtOnceButReachTheFileOnlyOnSave) {
    Settings settings(sqliteFile(dbFile()), log_);
    EXPECT_FALSE(hasPending(settings));
    settings.setInt("volume", 3);
    settings.setString("balloon", "red");
    settings.setInt("volume", 5);
    settings.setString("gone", "soon");
    settings.deleteKey("gone");

    EXPECT_EQ(settings.getInt("volume"), 5);
    EXPECT_FALSE(hasKey(settings, "gone"));
    EXPECT_TRUE(hasPending(settings));
    // all() lists by key, so "balloon" comes first. The later 5 has replaced the 3, and "gone",
    // written and deleted before any save, leaves no trace.
    const std::vector<std::pair<std::string, Settings::Value>> expected = {{"balloon", "red"}, {"volume", 5}};
    EXPECT_EQ(settings.all(), expected);

    {
        // Opened while the first object still holds its writes, so it can see only what is in the
        // file: nothing yet.
        Settings other(sqliteFile(dbFile()), log_);
        EXPECT_TRUE(other.all().empty());
    }

    settings.save();
    EXPECT_FALSE(hasPending(settings));
    {
        Settings other(sqliteFile(dbFile()), log_);
        EXPECT_EQ(other.all(), expected);
    }

    // Writing back what is already saved must not cost a disk write.
    settings.setInt("volume", 5);
    settings.setString("balloon", "red");
    EXPECT_FALSE(hasPending(settings));
    // Changing only the type is a real change.
    settings.setString("volume", "5");
    EXPECT_TRUE(hasPending(settings));
    EXPECT_TRUE(kept_.lines().empty());
}

// A store without shared memory (the browser's) gets a rollback journal, and hears of each
// commit so it can write its files back; a save with nothing to write tells it nothing.
TEST_F(SettingsTest, TheStoreChoosesTheJournalAndHearsOfEveryCommit) {
    // In DELETE mode SQLite keeps a rollback journal and removes it at each commit, so neither a
    // -wal nor a -shm file may appear beside the database.
    struct NoSharedMemory : sky::FileStore {
        const char* journalMode() const override { return "DELETE"; }
        void committed(const fs::path& file) override {
            ++commits;
            last = file;
        }
        int commits = 0;
        fs::path last;
    };
    // Ownership is shared with the settings file, so the counts can still be read after the
    // Settings object and its file are gone.
    auto store = std::make_shared<NoSharedMemory>();
    {
        Settings settings(sqliteFile(dbFile(), store), log_);
        settings.setInt("best", 12);
        settings.save();
        // Nothing is pending by now, so the count below stays at 1. It also shows that creating
        // the table is not reported as a commit of its own.
        settings.save();
        EXPECT_EQ(store->commits, 1);
        // Compares the files themselves, so another spelling of the same path would pass as well.
        EXPECT_TRUE(fs::equivalent(store->last, dbFile()));  // the file to write back
        EXPECT_FALSE(fs::exists(inFolder("settings.db-wal")));
        EXPECT_FALSE(fs::exists(inFolder("settings.db-shm")));
        settings.setInt("best", 13);
    }
    EXPECT_EQ(store->commits, 2);  // the last save on the way out too
    EXPECT_EQ(Settings(sqliteFile(dbFile()), log_).getInt("best"), 13);
}

TEST_F(SettingsTest, DestructorSavesPendingWritesIntoANewFolder) {
    // Neither "a" nor "b" exists yet; opening or saving has to create both.
    const fs::path nested = folder_.path() / "a" / "b" / "settings.db";
    {
        Settings settings(sqliteFile(nested), log_);
        settings.setInt("volume", 2);
        settings.setInt("stars", 9);
        settings.setString("balloon", "blue");
        settings.save();
        // This leaves the destructor a mixed batch over saved rows: "stars" to delete and "volume"
        // to turn from the integer 2 into text, while "balloon" must survive untouched.
        settings.deleteKey("stars");
        settings.setString("volume", "quiet");
    }
    Settings reopened(sqliteFile(nested), log_);
    const std::vector<std::pair<std::string, Settings::Value>> expected = {{"balloon", "blue"}, {"volume", "quiet"}};
    EXPECT_EQ(reopened.all(), expected);
    EXPECT_FALSE(hasPending(reopened));
    EXPECT_TRUE(kept_.lines().empty());
}

TEST_F(SettingsTest, ValuesRoundTripExactly) {
    // The list is compared directly with all(), so it must stay sorted by key, from the empty key
    // to "zero"; put a new case in its sorted place. The value with a NUL inside passes its
    // length, 3, because a plain literal would end at "a".
    const std::vector<std::pair<std::string, Settings::Value>> cases = {
        {"", std::string("empty key")},
        {"emoji \xF0\x9F\x8E\x88", std::string("\xF0\x9F\x8E\x88 balloon")},
        {"int max", INT_MAX},
        {"int min", INT_MIN},
        {"it's; DROP TABLE settings; --", std::string("O'Brien \"quoted\"")},
        {"looks like a number", std::string("42")},
        {"nul inside", std::string("a\0b", 3)},
        {"number that is text", std::string("007")},
        {"text empty", std::string()},
        {"zero", 0},
    };
    {
        Settings settings(sqliteFile(dbFile()), log_);
        for (const auto& [key, value] : cases) {
            if (const int* number = std::get_if<int>(&value)) {
                settings.setInt(key, *number);
            } else {
                settings.setString(key, std::get<std::string>(value));
            }
        }
    }
    Settings reopened(sqliteFile(dbFile()), log_);
    // Compares types as well as contents: "42" and "007" must come back as strings, not as the
    // integers they resemble.
    EXPECT_EQ(reopened.all(), cases);
    EXPECT_EQ(reopened.getString("looks like a number"), "42");
    // A text that spells an integer exactly reads as it; "007" spells it with a flourish.
    EXPECT_EQ(reopened.getInt("looks like a number", -1), 42);
    EXPECT_EQ(reopened.getInt("number that is text", -1), -1);
}

TEST_F(SettingsTest, SavedValuesSurviveTheProcessDying) {
    // Both ends skip destructors, so neither gets the save on the way out. SIGKILL cannot be
    // caught, and _exit runs no cleanup.
    enum class Death { exitWithoutCleanup, killed };
    for (Death death : {Death::exitWithoutCleanup, Death::killed}) {
        SCOPED_TRACE(death == Death::killed ? "SIGKILL" : "_exit");
        // The first pass leaves a write-ahead log behind, and its values would make the second
        // pass succeed without saving anything. Removing a file that is not there is no error, so
        // the first pass gets through too.
        for (const char* name : {"settings.db", "settings.db-wal", "settings.db-shm"}) fs::remove(inFolder(name));

        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // Nothing may escape into the test runner's copy in this process.
            try {
                // The child watches a log of its own, because lines caught in its copy of kept_
                // would never reach the parent.
                sky::Log childLog;
                KeptLines childKept(childLog);
                auto* settings = new Settings(sqliteFile(dbFile()), childLog);  // never destroyed: no save on the way out
                settings->setInt("volume", 8);
                settings->setString("balloon", "green");
                settings->save();
                settings->setInt("unsaved", 1);
                // A failed expectation in the child would go unseen by the parent, so the check
                // decides how the child ends. If it does not hold, the child falls through to exit
                // code 3, which fails the parent's checks for either kind of death.
                if (hasPending(*settings) && childKept.lines().empty()) {
                    if (death == Death::killed) kill(getpid(), SIGKILL);
                    _exit(0);
                }
            } catch (...) {
            }
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (death == Death::killed) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGKILL);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        // The commit sits in the write-ahead log, not yet folded into the file.
        EXPECT_GT(fs::file_size(folder_.path() / "settings.db-wal"), 0u);

        // Opening recovers the commit from the write-ahead log. "unsaved" lived only in the dead
        // process's memory, so it must be absent.
        Settings reopened(sqliteFile(dbFile()), log_);
        EXPECT_EQ(reopened.getInt("volume"), 8);
        EXPECT_EQ(reopened.getString("balloon"), "green");
        EXPECT_FALSE(hasKey(reopened, "unsaved"));
    }
    EXPECT_TRUE(kept_.lines().empty());
}

TEST_F(SettingsTest, DamagedFileIsMovedAsideWithItsJournalAndNothingElseIsTouched) {
    std::string garbage;
    // Gives 11, 48, 85 and so on, running through all 256 byte values. The start does not match
    // SQLite's header, hence the reason "file is not a database", and the fixed pattern lets the
    // moved file be compared byte for byte.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 37 + 11) % 256);
    writeBytes(dbFile(), garbage);
    // Left where it is, this log would sit beside the new database under the name SQLite looks
    // for, so it has to move with its own file.
    writeBytes(inFolder("settings.db-wal"), "stale log");
    // The neighbours with similar names check that only the database and its journal files are
    // moved.
    writeBytes(inFolder("settings.db.bak"), "backup");
    writeBytes(inFolder("progress.db"), "progress");

    {
        Settings settings(sqliteFile(dbFile()), log_);
        EXPECT_EQ(kept_.lines(), std::vector<std::string>{movedAsideLine("file is not a database", "settings.db.damaged-1")});
        EXPECT_TRUE(settings.all().empty());
        EXPECT_EQ(settings.getInt("volume", 6), 6);
        // Saved by the destructor at the end of this block, which shows that the replacement file
        // takes writes right after the damage.
        settings.setInt("volume", 1);
    }

    EXPECT_EQ(readAll(inFolder("settings.db.damaged-1")), garbage);
    // The suffix follows the number, so the moved database and its log still have matching names
    // and SQLite would pair them up.
    EXPECT_EQ(readAll(inFolder("settings.db.damaged-1-wal")), "stale log");
    EXPECT_EQ(readAll(inFolder("settings.db.bak")), "backup");
    EXPECT_EQ(readAll(inFolder("progress.db")), "progress");
    // Listed only after the Settings object has gone: the last connection to close folds its
    // write-ahead log into the file and removes -wal and -shm, which would otherwise be listed
    // here.
    EXPECT_EQ(folderListing(folder_.path()),
              (std::set<std::string>{"settings.db", "settings.db.damaged-1", "settings.db.damaged-1-wal",
                                     "settings.db.bak", "progress.db"}));

    Settings fresh(sqliteFile(dbFile()), log_);
    EXPECT_EQ(fresh.getInt("volume"), 1);
    // Still the one line from the first opening: the replacement is read without complaint.
    EXPECT_EQ(kept_.lines().size(), 1u);
}

TEST_F(SettingsTest, CorruptPagesInARealDatabaseCountAsDamage) {
    {
        RawDb raw(dbFile());
        raw.exec(kSchema);
        // 400 rows of 200 characters come to about 80,000 bytes, far more than the three pages the
        // damage below needs.
        raw.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                 "INSERT INTO settings SELECT 'key' || i, printf('%.200c', 'x') FROM n");
    }
    std::string bytes = readAll(dbFile());
    ASSERT_GT(bytes.size(), 3u * 4096u);
    // Bytes 0 to 4095, the first page with the header and the schema, stay intact, so the file
    // still passes for a database. Only the next two pages, bytes 4096 to 12287, are spoilt, and
    // the damage shows only when content is read.
    for (std::size_t i = 4096; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
    writeBytes(dbFile(), bytes);

    Settings settings(sqliteFile(dbFile()), log_);
    ASSERT_EQ(kept_.lines().size(), 1u);
    // Only the beginning and end are fixed, since the reason between them is SQLite's own wording.
    // It must not break the log line in two, hence the newline check.
    EXPECT_TRUE(kept_.lines()[0].starts_with("Settings: settings.db could not be read ("));
    EXPECT_EQ(kept_.lines()[0].find('\n'), std::string::npos) << kept_.lines()[0];
    EXPECT_TRUE(kept_.lines()[0].ends_with("); moved aside to settings.db.damaged-1, starting from defaults"));
    EXPECT_EQ(readAll(inFolder("settings.db.damaged-1")), bytes);
    EXPECT_FALSE(hasKey(settings, "key1"));
}

TEST_F(SettingsTest, AnIndexThatDisagreesWithItsTableCountsAsDamage) {
    {
        RawDb raw(dbFile());
        raw.exec(kSchema);
        raw.exec("INSERT INTO settings VALUES('MaxScore', 57), ('Music', 'on')");
    }
    // One key changed in the table and left as it was in the key's index: a save would find the row
    // by the index and change it, and no read would ever find it by that key again.
    std::string bytes = readAll(dbFile());
    const std::size_t at = bytes.find("Music");  // the table's page comes before its index's
    ASSERT_NE(at, std::string::npos);
    // The table now says "Nusic" while the index still says "Music". The length is unchanged, so
    // the page stays well formed and only a comparison of table and index can find the fault.
    bytes[at] = 'N';
    writeBytes(dbFile(), bytes);
    {
        Settings settings(sqliteFile(dbFile()), log_);
        settings.setString("Music", "off");
        settings.save();
    }
    Settings next(sqliteFile(dbFile()), log_);
    // Had the damaged file been kept, "off" would have gone into the row now called "Nusic". Found
    // under its own key, it must have gone to a new file.
    EXPECT_EQ(next.getString("Music"), "off");
    // Compared inside EXPECT_TRUE so that a failure does not print the whole database.
    EXPECT_TRUE(readAll(inFolder("settings.db.damaged-1")) == bytes) << "moved aside as it was found";
}

TEST_F(SettingsTest, DamagedFilesTakeTheFirstFreeNumber) {
    writeBytes(inFolder("settings.db.damaged-1"), "first");
    writeBytes(inFolder("settings.db.damaged-3"), "third");
    const std::string garbage(1024, '#');

    // With 1 and 3 taken, the first damaged file fills the gap at 2 and the next finds 1 to 3
    // taken and gets 4. Each pass spoils the fresh settings.db left by the one before, so the
    // order of the names matters.
    for (const char* expected : {"settings.db.damaged-2", "settings.db.damaged-4"}) {
        writeBytes(dbFile(), garbage);
        { Settings settings(sqliteFile(dbFile()), log_); }
        EXPECT_EQ(readAll(inFolder(expected)), garbage);
        ASSERT_FALSE(kept_.lines().empty());
        EXPECT_EQ(kept_.lines().back(), movedAsideLine("file is not a database", expected));
    }
    EXPECT_EQ(readAll(inFolder("settings.db.damaged-1")), "first");
    EXPECT_EQ(readAll(inFolder("settings.db.damaged-3")), "third");
    EXPECT_EQ(folderListing(folder_.path()),
              (std::set<std::string>{"settings.db", "settings.db.damaged-1", "settings.db.damaged-2",
                                     "settings.db.damaged-3", "settings.db.damaged-4"}));
}

TEST_F(SettingsTest, OnlyTheExpectedTableLayoutIsUsed) {
    struct Case {
        const char* sql;
        bool usable;
        int volume;                  // what the file already held, when usable
        const char* otherTable;      // must survive a usable file being opened
    };
    // Together the cases give the rule: the key must be TEXT and unique by itself, the value
    // column untyped, and any further column must accept a row that does not mention it, through
    // NULL or a default. A file without a settings table is usable and simply gains one. The view
    // is refused although its name is capitalised, because SQLite ignores case in names.
    const Case cases[] = {
        {"CREATE TABLE settings(id INTEGER PRIMARY KEY, name TEXT)", false, 0, nullptr},
        // A typed value column would silently convert what the game writes.
        {"CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)", false, 0, nullptr},
        {"CREATE TABLE settings(key INTEGER PRIMARY KEY, value)", false, 0, nullptr},
        {"CREATE TABLE settings(key TEXT, value)", false, 0, nullptr},
        // Columns of their own beside ours are read past, as long as our rows can still be written.
        {"CREATE TABLE settings(key TEXT PRIMARY KEY, value, extra); INSERT INTO settings VALUES('volume', 3, 'x')",
         true, 3, nullptr},
        {"CREATE TABLE settings(key TEXT PRIMARY KEY, value, seen INTEGER NOT NULL DEFAULT 0);"
         "INSERT INTO settings(key, value) VALUES('volume', 4)",
         true, 4, nullptr},
        {"CREATE TABLE settings(key TEXT PRIMARY KEY, value, seen NOT NULL)", false, 0, nullptr},
        {"CREATE TABLE settings(key TEXT, value, profile TEXT, PRIMARY KEY(key, profile))", false, 0, nullptr},
        {"CREATE VIEW Settings AS SELECT 'volume' AS key, 3 AS value", false, 0, nullptr},
        {"CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL); CREATE TABLE scores(x);"
         "INSERT INTO settings VALUES('volume', 3)",
         true, 3, "scores"},
        {"CREATE TABLE other(x); INSERT INTO other VALUES(1)", true, 0, "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // A folder and log for each case, so that a refused file is always number 1 and the line
        // counts start from zero.
        TempFolder folder;
        const fs::path file = folder.path() / "settings.db";
        sky::Log log;
        KeptLines kept(log);
        { RawDb(file).exec(c.sql); }

        {
            Settings settings(sqliteFile(file), log);
            EXPECT_EQ(kept.lines().size(), c.usable ? 0u : 1u);
            EXPECT_EQ(fs::exists(folder.path() / "settings.db.damaged-1"), !c.usable);
            EXPECT_EQ(settings.getInt("volume"), c.volume);
            // Written by the destructor and read back below, which proves that a usable layout
            // takes new rows and is not merely readable.
            settings.setInt("stars", 2);
        }
        Settings reopened(sqliteFile(file), log);
        EXPECT_EQ(reopened.getInt("stars"), 2);
        // The count has not grown: what the first opening left behind, kept or newly made, is
        // accepted by the second.
        EXPECT_EQ(kept.lines().size(), c.usable ? 0u : 1u);
        if (c.otherTable != nullptr) {
            EXPECT_NO_THROW(RawDb(file).exec(std::string("SELECT x FROM ") + c.otherTable));
        }
    }
}

TEST_F(SettingsTest, ValuesTheGameCannotHoldReadAsNearAsItCanAndCanBeReplaced) {
    {
        RawDb raw(dbFile());
        raw.exec(kSchema);
        // 4294967296 is beyond INT_MAX and -2147483649 is one below INT_MIN, so both must be
        // clamped; 'max' and 'min' sit exactly on the limits and must pass unchanged.
        raw.exec("INSERT INTO settings VALUES ('big', 4294967296), ('small', -2147483649), ('real', 1.5),"
                 "('blob', x'01'), ('max', 2147483647), ('min', -2147483648), ('name', 'Pip')");
    }
    {
        Settings settings(sqliteFile(dbFile()), log_);
        EXPECT_EQ(settings.getInt("big", -1), INT_MAX);
        EXPECT_EQ(settings.getInt("small", -1), INT_MIN);
        EXPECT_EQ(settings.getInt("real", -1), -1);
        EXPECT_EQ(settings.getString("blob", "none"), "none");
        // The real number and the blob have no near equivalent, so they are left out here,
        // although their rows stay in the file.
        const std::vector<std::pair<std::string, Settings::Value>> expected = {
            {"big", INT_MAX}, {"max", INT_MAX}, {"min", INT_MIN}, {"name", "Pip"}, {"small", INT_MIN}};
        EXPECT_EQ(settings.all(), expected);
        // A clamped reading does not count as a write. Otherwise merely opening the file would
        // narrow the stored numbers.
        EXPECT_FALSE(hasPending(settings));

        settings.setInt("big", 3);
        // A key that all() does not list can still be deleted, so the deletion has to become
        // pending even though no value was shown for it.
        settings.deleteKey("real");
        EXPECT_TRUE(hasPending(settings));
    }
    RawDb raw(dbFile());
    EXPECT_EQ(raw.row("big"), std::make_pair(std::string("integer"), std::string("3")));
    EXPECT_EQ(raw.row("real"), std::nullopt);
    EXPECT_EQ(raw.row("blob"), std::make_pair(std::string("blob"), std::string("\x01")));
    // Read as INT_MIN above but never set, so the file keeps its original number through the save.
    EXPECT_EQ(raw.row("small"), std::make_pair(std::string("integer"), std::string("-2147483649")));
    EXPECT_TRUE(kept_.lines().empty());
}

// A save is one batch: a row refused halfway leaves the rows before it unwritten too, and the
// whole batch goes again once the file takes it.
TEST_F(SettingsTest, ASaveIsAllOrNothing) {
    {
        RawDb raw(dbFile());
        raw.exec(kSchema);
        // The trigger refuses the keys listed in a table, so the refusal can later be lifted by
        // deleting a row. RAISE(ABORT) undoes only the failing statement and leaves the
        // transaction open, so "Balloon" disappears only if the save itself rolls back.
        raw.exec("CREATE TABLE refuse(key TEXT); INSERT INTO refuse VALUES ('MaxScore');"
                 "CREATE TRIGGER guard BEFORE INSERT ON settings WHEN NEW.key IN (SELECT key FROM refuse) "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    Settings settings(sqliteFile(dbFile()), log_);
    // Keys are written in order, so "MaxScore" comes after "Balloon" and before "volume".
    settings.setString("Balloon", "red");
    settings.raiseInt("MaxScore", 40);
    settings.setInt("volume", 2);
    settings.save();
    EXPECT_EQ(kept_.lines(), std::vector<std::string>{"Settings: save failed (refused)"});
    EXPECT_TRUE(hasPending(settings));
    {
        // A separate connection sees committed rows only, so an absent row here was really not
        // kept.
        RawDb check(dbFile());
        EXPECT_EQ(check.row("Balloon"), std::nullopt);
        EXPECT_EQ(check.row("volume"), std::nullopt);
        check.exec("DELETE FROM refuse");
    }
    settings.save();
    EXPECT_FALSE(hasPending(settings));
    RawDb check(dbFile());
    EXPECT_EQ(check.row("Balloon"), std::make_pair(std::string("text"), std::string("red")));
    EXPECT_EQ(check.row("MaxScore"), std::make_pair(std::string("integer"), std::string("40")));
    EXPECT_EQ(check.row("volume"), std::make_pair(std::string("integer"), std::string("2")));
}

TEST_F(SettingsTest, FailedSaveIsLoggedAndRetriedLater) {
    Settings settings(sqliteFile(dbFile()), log_);
    settings.setInt("volume", 1);
    // Makes the file and its table before the lock is taken, so that the saves below fail on the
    // lock alone.
    settings.save();

    {
        RawDb other(dbFile());
        // Takes the write lock and holds it without changing anything.
        other.exec("BEGIN IMMEDIATE");
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) {
            settings.setInt("volume", 2 + i);
            settings.setString("balloon", "pink");
            EXPECT_NO_THROW(settings.save());
            settings.retry();
        }
        // Twenty saves that waited for the lock at all would take seconds: a frame must not.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
        // Twenty saves and twenty retries failed for the same reason, yet only the first is
        // logged; otherwise a lock held for a while would fill the log frame by frame.
        EXPECT_EQ(kept_.lines(), std::vector<std::string>{"Settings: save failed (database is locked)"});
        EXPECT_TRUE(hasPending(settings));
        // The last pass sets 2 + 19 = 21. Failed saves must not bring back the 1 that is in the
        // file.
        EXPECT_EQ(settings.getInt("volume"), 21);
        other.exec("ROLLBACK");
    }

    settings.retry();  // the next frame after the lock is gone
    EXPECT_FALSE(hasPending(settings));
    EXPECT_EQ(kept_.lines().size(), 1u);
    RawDb check(dbFile());
    EXPECT_EQ(check.row("volume"), std::make_pair(std::string("integer"), std::string("21")));
    EXPECT_EQ(check.row("balloon"), std::make_pair(std::string("text"), std::string("pink")));
}

TEST_F(SettingsTest, AFileLockedAtStartIsReadAsItStandsAndOpenedOnceFree) {
    {
        RawDb raw(dbFile());
        raw.exec(kSchema);
        raw.exec("INSERT INTO settings VALUES ('volume', 4), ('MaxScore', 1655)");
    }
    const std::string before = readAll(dbFile());
    auto holder = std::make_unique<RawDb>(dbFile());
    holder->exec("PRAGMA locking_mode=EXCLUSIVE");
    // The raw connection left the file in rollback-journal mode, where an exclusive transaction
    // shuts out readers as well as writers, so an ordinary open fails too.
    holder->exec("BEGIN EXCLUSIVE");

    Settings settings(sqliteFile(dbFile()), log_);
    EXPECT_EQ(settings.getInt("volume", -1), 4) << "not damage, and not a reason to show nothing";
    ASSERT_EQ(kept_.lines().size(), 1u);
    EXPECT_EQ(kept_.lines()[0],
              "Settings: settings.db is locked by another program (database is locked); using the values it holds "
              "and opening it again when it is free");
    settings.setInt("volume", 9);
    // 300 is below the 1655 read from the locked file, so this changes nothing; 2000 below is
    // higher and replaces it.
    settings.raiseInt("MaxScore", 300);
    EXPECT_EQ(settings.getInt("MaxScore"), 1655);
    settings.raiseInt("MaxScore", 2000);
    settings.save();
    settings.retry();
    EXPECT_TRUE(hasPending(settings));
    EXPECT_EQ(readAll(dbFile()), before) << "nothing was written through the lock";

    holder->exec("COMMIT");
    // The commit alone is not enough: in exclusive locking mode the connection keeps its file lock
    // after the transaction, so it has to be closed as well.
    holder.reset();
    // This one call both opens the file again and writes what was held back.
    settings.retry();
    EXPECT_FALSE(hasPending(settings));
    EXPECT_EQ(settings.getInt("volume"), 9);
    RawDb check(dbFile());
    EXPECT_EQ(check.row("volume"), std::make_pair(std::string("integer"), std::string("9")));
    EXPECT_EQ(check.row("MaxScore"), std::make_pair(std::string("integer"), std::string("2000")));
    EXPECT_EQ(kept_.lines().size(), 2u) << "one line for the locked open, one for the save it held up";
}

// While the file was locked another program stored a higher record, written as text: our raise
// has nothing left to do, and the other writes still reach the file.
TEST_F(SettingsTest, ARecordThatWinsWhileLockedLeavesTheOtherWritesToBeSaved) {
    {
        RawDb raw(dbFile());
        raw.exec(kSchema);
        raw.exec("INSERT INTO settings VALUES ('volume', 4), ('MaxScore', 100)");
    }
    auto holder = std::make_unique<RawDb>(dbFile());
    holder->exec("PRAGMA locking_mode=EXCLUSIVE");
    holder->exec("BEGIN EXCLUSIVE");
    Settings settings(sqliteFile(dbFile()), log_);
    settings.setInt("volume", 9);
    // 300 beats the 100 read at the start, so the raise is pending. By the time it can be written
    // the file holds '5000', and the comparison has to be made again against that.
    settings.raiseInt("MaxScore", 300);
    holder->exec("UPDATE settings SET value = '5000' WHERE key = 'MaxScore'");
    holder->exec("COMMIT");
    holder.reset();

    settings.retry();
    EXPECT_FALSE(hasPending(settings));
    EXPECT_EQ(settings.getInt("MaxScore"), 5000);
    RawDb check(dbFile());
    EXPECT_EQ(check.row("volume"), std::make_pair(std::string("integer"), std::string("9")));
    EXPECT_EQ(check.row("MaxScore")->second, "5000");
    EXPECT_EQ(kept_.lines().size(), 1u) << "the locked open, and no failed save";
}

TEST_F(SettingsTest, TheLastSaveWaitsForAShortLock) {
    auto settings = std::make_unique<Settings>(sqliteFile(dbFile()), log_);
    auto other = std::make_unique<RawDb>(dbFile());
    other->exec("BEGIN IMMEDIATE");
    settings->raiseInt("MaxScore", 77);
    // An ordinary save gives up at once on a lock, so the write is still pending for the
    // destructor.
    settings->save();
    EXPECT_TRUE(hasPending(*settings));
    // The reset below blocks this thread until the lock is gone, so the commit must come from
    // another. An unwaiting last save would lose the 77.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other->exec("COMMIT");
    });
    settings.reset();
    // Joined before `other` is used again, so that the two threads do not work with the connection
    // at the same time.
    release.join();
    EXPECT_EQ(other->row("MaxScore"), std::make_pair(std::string("integer"), std::string("77")));
}

// `stored` goes into the SQL as written, so its quotes decide the type: 1655 is an integer and
// '1655' is text.
struct Record {
    const char* name;
    const char* stored;  // SQL literal already in the file, or nullptr
    int ours;
    const char* expectedType;
    const char* expectedText;
};

class RecordTest : public SettingsTest, public ::testing::WithParamInterface<Record> {};

// The file is changed behind our back after we read it, as another copy of the game would.
TEST_P(RecordTest, ARaisedRecordKeepsTheLargerOfOursAndTheFiles) {
    const Record& c = GetParam();
    // Opened before the row is inserted below, so its memory holds no record and only a comparison
    // made at the save can find the file's value.
    Settings settings(sqliteFile(dbFile()), log_);
    settings.save();  // makes the table
    if (c.stored != nullptr) {
        RawDb(dbFile()).exec(std::string("INSERT INTO settings VALUES ('MaxScore', ") + c.stored + ")");
    }
    settings.raiseInt("MaxScore", c.ours);
    settings.save();
    EXPECT_FALSE(hasPending(settings));
    RawDb check(dbFile());
    EXPECT_EQ(check.row("MaxScore"), std::make_pair(std::string(c.expectedType), std::string(c.expectedText)));
    // Shown as near as an int comes to it.
    const int shown = int(std::clamp<long long>(std::stoll(c.expectedText), INT_MIN, INT_MAX));
    // For 4294967296 the file keeps the full number while both objects show INT_MAX, 2147483647.
    Settings reopened(sqliteFile(dbFile()), log_);
    EXPECT_EQ(reopened.getInt("MaxScore"), shown);
    EXPECT_EQ(settings.getInt("MaxScore"), shown) << "the record that stands is the one shown";
}

// When the file's record wins, its row is left as it was, so '1655' stays text. When ours wins it
// is written as an integer, so '100' becomes 295. Text that is not a number counts as no record.
// The names become test names, so they must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordTest,
    ::testing::Values(Record{"NoneYet", nullptr, 295, "integer", "295"},
                      Record{"HigherOnDisk", "1655", 295, "integer", "1655"},
                      Record{"LowerOnDisk", "100", 295, "integer", "295"},
                      Record{"HigherAsText", "'1655'", 295, "text", "1655"},
                      Record{"LowerAsText", "'100'", 295, "integer", "295"},
                      Record{"UnreadableText", "'lots'", 295, "integer", "295"},
                      Record{"BeyondThirtyTwoBits", "4294967296", 295, "integer", "4294967296"}),
    [](const ::testing::TestParamInfo<Record>& param) { return std::string(param.param.name); });

TEST_F(SettingsTest, TwoProcessesOnOneFileNeverLoseTheHigherRecord) {
    { Settings(sqliteFile(dbFile()), log_).save(); }
    // The pipes form a handshake: the child reports that it has opened the file and then waits for
    // the parent, which has opened it too. Both have thus read "no record" before either writes
    // one.
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    // Forked while no connection is open, because an SQLite connection must not be carried across
    // a fork. Each process opens its own afterwards.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    char byte = 0;
    if (child == 0) {
        try {
            sky::Log childLog;
            Settings mine(sqliteFile(dbFile()), childLog);  // both copies start with no record
            if (write(toParent[1], "r", 1) != 1 || read(toChild[0], &byte, 1) != 1) _exit(3);
            mine.raiseInt("MaxScore", 1655);
            mine.save();
            // Code 4 means the save was left pending, 3 that the handshake failed and 5 that
            // something threw. _exit skips the destructor, so only the explicit save can have
            // stored the record.
            _exit(hasPending(mine) ? 4 : 0);
        } catch (...) {
        }
        _exit(5);
    }
    Settings mine(sqliteFile(dbFile()), log_);
    ASSERT_EQ(read(toParent[0], &byte, 1), 1);
    ASSERT_EQ(write(toChild[1], "go", 1), 1);
    int status = 0;
    // The child's 1655 is in the file before the parent raises its own record, which fixes the
    // order the test is about.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);

    EXPECT_EQ(mine.getInt("MaxScore"), 0) << "read at start, before the other copy's record";
    mine.raiseInt("MaxScore", 295);
    mine.save();
    // 295 beat the 0 in memory but lost to the file at the save, and the winning value was taken
    // back into memory.
    EXPECT_EQ(mine.getInt("MaxScore"), 1655);
    EXPECT_EQ(RawDb(dbFile()).row("MaxScore"), std::make_pair(std::string("integer"), std::string("1655")));
}

TEST_F(SettingsTest, SettingsThatCannotBeKeptAreToldOnce) {
    // A plain file stands where the path needs a folder, so the database can be neither opened nor
    // created.
    writeBytes(inFolder("file"), "in the way");
    std::vector<std::pair<std::string, bool>> told;
    {
        Settings settings(sqliteFile(inFolder("file") / "settings.db"), log_);
        // Set after the constructor has already failed to open the file, so the handler has to be
        // called at once with the known reason.
        settings.onCannotKeep([&](const std::string& reason, bool forNow) { told.emplace_back(reason, forNow); });
        ASSERT_EQ(told.size(), 1u) << "already known when the handler came";
        settings.setInt("volume", 3);
        settings.save();
        EXPECT_EQ(settings.getInt("volume"), 3) << "the game plays on with its values in memory";
    }
    // Checked again after the block: neither the explicit save nor the one in the destructor may
    // tell the player a second time.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0].second) << "no later save can reach a file that cannot be opened";
}

// Every write that would grow a file fails while it lives, as on a full disk.
class FullDisk {
public:
    // The limit holds for the whole process, not just the settings file, so keep this object's
    // life short. The signal is ignored before the limit drops, because the default action of
    // SIGXFSZ ends the process.
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &before_);
        oldSignal_ = signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
        rlimit none = before_;
        // Only the soft limit is lowered. An ordinary process may raise that again up to the hard
        // limit, but could not restore a lowered hard limit.
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    // Undone in reverse order: the limit is lifted before the signal gets its old action back.
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &before_);
        signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit before_{};
    sighandler_t oldSignal_{};
};

TEST_F(SettingsTest, ASaveOnAFullDiskIsToldOnceAsForNowAndALaterSaveKeepsTheWrites) {
    Settings settings(sqliteFile(dbFile()), log_);
    // Saved while there is still room, so the file and table exist and the later failures concern
    // only the new writes.
    settings.setInt("MusicState", 1);
    settings.save();
    std::vector<std::pair<std::string, bool>> told;
    settings.onCannotKeep([&](const std::string& reason, bool forNow) { told.emplace_back(reason, forNow); });
    {
        FullDisk full;
        // Two failed saves give one notice, and the pending record ends up at 20, the larger of
        // the two.
        for (int score : {10, 20}) {
            settings.raiseInt("MaxScore", score);
            settings.save();
        }
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].second) << told[0].first;
    EXPECT_TRUE(hasPending(settings));
    settings.save();  // space is free again
    EXPECT_FALSE(hasPending(settings));
    EXPECT_EQ(RawDb(dbFile()).row("MaxScore"), std::make_pair(std::string("integer"), std::string("20")));
    // The successful save does not call the handler, which hears of failures only.
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(SettingsTest, AnEmptyWriteAheadLogIsNotKeptBesideAMovedAsideFile) {
    writeBytes(dbFile(), std::string(1024, '#'));
    // An empty log holds nothing to recover, so it is neither moved along as
    // settings.db.damaged-1-wal nor left under its old name, unlike the "stale log" in the earlier
    // test.
    writeBytes(inFolder("settings.db-wal"), "");
    { Settings settings(sqliteFile(dbFile()), log_); }
    EXPECT_EQ(folderListing(folder_.path()), (std::set<std::string>{"settings.db", "settings.db.damaged-1"}));
}

}  // namespace

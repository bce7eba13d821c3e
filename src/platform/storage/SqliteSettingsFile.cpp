#include "platform/storage/SqliteSettingsFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/storage/FileStore.h"
#include "platform/storage/RegularFile.h"

namespace sky {

namespace {

using Failure = SettingsFile::Failure;
using Fault = SettingsFile::Fault;

Fault faultOf(int code) {
    const int primary = code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return Fault::Busy;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return Fault::Corrupt;
    return Fault::Unusable;
}

std::string message(sqlite3* db) {
    const char* text = db != nullptr ? sqlite3_errmsg(db) : nullptr;
    return text != nullptr ? text : "out of memory";
}

Failure failureOf(sqlite3* db, int code) { return Failure{faultOf(code), message(db)}; }

// SQLite's URI form of a path: only these three characters mean something there.
std::string fileUri(const std::filesystem::path& path) {
    std::string uri = "file:";
    std::error_code ignored;
    for (char c : std::filesystem::absolute(path, ignored).string()) {
        if (c == '%' || c == '?' || c == '#') {
            static const char hex[] = "0123456789ABCDEF";
            uri += '%';
            uri += hex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            uri += hex[static_cast<unsigned char>(c) & 0xf];
        } else {
            uri += c;
        }
    }
    return uri;
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = sqlite3_column_text(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                           : std::string();
}

// A column as a value the game can read, or nothing for what it never writes.
std::optional<SettingsFile::Value> columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: {
            // A number beyond what the game counts in reads as the nearest one it can: a record
            // of 99999999999 is still a record, read as the largest int, and no lower one ever
            // replaces it.
            const sqlite3_int64 number = sqlite3_column_int64(statement, column);
            return SettingsFile::Value{static_cast<int>(std::clamp<sqlite3_int64>(number, INT_MIN, INT_MAX))};
        }
        case SQLITE_TEXT: return SettingsFile::Value{columnText(statement, column)};
        default: return std::nullopt;
    }
}

std::filesystem::path withSuffix(const std::filesystem::path& path, std::string_view suffix) {
    std::filesystem::path result = path;
    result += std::string(suffix);
    return result;
}

bool present(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
}

// Why the settings file or one of its journals is something other than a file, or empty.
std::string notRegularFiles(const std::filesystem::path& file) {
    for (std::string_view companion : {"", "-wal", "-shm", "-journal"})
        if (std::string why = notRegularFile(withSuffix(file, companion)); !why.empty()) return why;
    return {};
}

// The integrity report runs over many lines; the log gets one line, so keep the first problem.
std::string firstProblem(const std::string& report) {
    std::size_t start = 0;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        std::string_view line(report.data() + start, end - start);
        if (!line.empty() && !line.starts_with("***")) return std::string(line);
        start = end + 1;
    }
    return "unknown problem";
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

// Finalizes on every path out of a check.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : rc_(sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr)) {}
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int prepared() const { return rc_; }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
    int rc_;
};

// A transaction left open by an early return (or an exception) is rolled back, and the shared
// statements are reset so their bindings never point at freed strings.
class WriteScope {
public:
    WriteScope(sqlite3* db, std::initializer_list<sqlite3_stmt*> statements) : db_(db), statements_(statements) {}
    ~WriteScope() {
        for (sqlite3_stmt* statement : statements_) {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
        if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

private:
    sqlite3* db_;
    std::vector<sqlite3_stmt*> statements_;
};

// Checks that the file is a sound database whose settings table (when it has one) is ours, then
// reads every row.
std::optional<Failure> load(sqlite3* db, SettingsFile::Contents& contents) {
    {
        // The full check, not quick_check: that one never compares an index with its table, and a
        // key whose index disagrees takes every save and gives none of them back. A settings file
        // is a few rows, so the full check costs nothing.
        Statement check(db, "PRAGMA integrity_check");
        if (check.prepared() != SQLITE_OK) return failureOf(db, check.prepared());
        const int rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return failureOf(db, rc);
        const std::string verdict = columnText(check.get(), 0);
        if (verdict != "ok") return Failure{Fault::Corrupt, "integrity check failed: " + firstProblem(verdict)};
    }

    {
        // Table names are case-insensitive, so a "Settings" view would block ours just the same.
        Statement kind(db, "SELECT type FROM sqlite_master WHERE name = 'settings' COLLATE NOCASE");
        if (kind.prepared() != SQLITE_OK) return failureOf(db, kind.prepared());
        const int rc = sqlite3_step(kind.get());
        if (rc == SQLITE_DONE) return std::nullopt;  // a fresh file, or someone else's: the table gets added
        if (rc != SQLITE_ROW) return failureOf(db, rc);
        if (columnText(kind.get(), 0) != "table") return Failure{Fault::Corrupt, "\"settings\" is not a table"};
    }

    {
        // Key TEXT PRIMARY KEY and value without a declared type: any other affinity would
        // quietly turn the numbers we write into text or the texts into numbers. Columns beyond
        // those two (a newer version's, another tool's) are left alone, as long as a row can
        // be written without them: no NOT NULL without a default, no part of the primary key.
        Statement columns(db, "PRAGMA table_info(settings)");
        if (columns.prepared() != SQLITE_OK) return failureOf(db, columns.prepared());
        bool keyOk = false;
        bool valueOk = false;
        bool othersOk = true;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
            const std::string column = columnText(columns.get(), 1);
            const std::string type = columnText(columns.get(), 2);
            const bool notNull = sqlite3_column_int(columns.get(), 3) != 0;
            const bool hasDefault = sqlite3_column_type(columns.get(), 4) != SQLITE_NULL;
            const int primaryKey = sqlite3_column_int(columns.get(), 5);
            if (equalsNoCase(column, "key")) keyOk = equalsNoCase(type, "TEXT") && primaryKey == 1;
            else if (equalsNoCase(column, "value")) valueOk = (type.empty() || equalsNoCase(type, "BLOB")) && primaryKey == 0;
            else othersOk = othersOk && primaryKey == 0 && (!notNull || hasDefault);
        }
        if (rc != SQLITE_DONE) return failureOf(db, rc);
        if (!keyOk || !valueOk || !othersOk) return Failure{Fault::Corrupt, "the settings table has an unexpected layout"};
    }

    Statement rows(db, "SELECT key, value FROM settings");
    if (rows.prepared() != SQLITE_OK) return failureOf(db, rows.prepared());
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        // Keys this game writes are always text; anything else cannot even be named by it.
        if (sqlite3_column_type(rows.get(), 0) != SQLITE_TEXT) continue;
        std::string key = columnText(rows.get(), 0);
        if (auto value = columnValue(rows.get(), 1)) {
            contents.values.insert_or_assign(std::move(key), std::move(*value));
        } else {
            contents.unreadable.insert(std::move(key));
        }
    }
    if (rc != SQLITE_DONE) return failureOf(db, rc);
    return std::nullopt;
}

}  // namespace

SqliteSettingsFile::SqliteSettingsFile(std::filesystem::path file, std::shared_ptr<FileStore> store)
    : file_(std::move(file)), store_(store ? std::move(store) : diskStore()) {}

SqliteSettingsFile::~SqliteSettingsFile() { close(); }

std::string SqliteSettingsFile::name() const { return file_.filename().string(); }

std::optional<Failure> SqliteSettingsFile::open(Contents& contents, int waitMs) {
    close();
    // If this fails, opening fails right after with a clearer message from SQLite.
    std::error_code ignored;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ignored);
    hadSharedMemory_ = present(withSuffix(file_, "-shm"));

    auto fail = [this](Failure failure) {
        closedBy_ = failure.fault == Fault::Busy ? Fault::Busy : Fault::Unusable;
        return failure;
    };
    // SQLite opens the file and its journals itself, and would wait for ever on a pipe there.
    if (std::string why = notRegularFiles(file_); !why.empty()) return fail(Failure{Fault::Unusable, why});
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file_.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        Failure failure{faultOf(rc), db != nullptr ? message(db) : sqlite3_errstr(rc)};
        sqlite3_close_v2(db);
        return fail(std::move(failure));
    }
    sqlite3_busy_timeout(db, waitMs);
    // While the file is under suspicion, closing must not fold its WAL into it: whatever gets moved
    // aside should be exactly what was found.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));

    Contents read;
    if (auto failure = load(db, read)) {
        sqlite3_close_v2(db);
        return fail(std::move(*failure));
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, static_cast<int*>(nullptr));
    db_ = db;

    // A file that reads fine but cannot take writes (read-only, disk full) keeps its values; the
    // first write reports why it cannot and the next tries again.
    if (auto failure = prepareForWrites(); failure && failure->fault == Fault::Corrupt) {
        close();
        return fail(std::move(*failure));
    }
    contents = std::move(read);
    return std::nullopt;
}

bool SqliteSettingsFile::readOnly() const { return db_ != nullptr && sqlite3_db_readonly(db_, "main") == 1; }

// A file that is locked exclusively, or sits in a folder we may not write (SQLite needs to write
// beside it even to read), is still read as it stands on disk, ignoring locks. What another
// program has in flight is not seen, and nothing is ever written through this connection.
std::optional<SettingsFile::Contents> SqliteSettingsFile::readAsItStands() {
    if (!present(file_) || !notRegularFiles(file_).empty()) return std::nullopt;
    sqlite3* db = nullptr;
    const std::string uri = fileUri(file_) + "?immutable=1";
    Contents contents;
    const bool read =
        sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK && !load(db, contents);
    sqlite3_close_v2(db);
    if (!read) return std::nullopt;
    return contents;
}

std::optional<std::string> SqliteSettingsFile::moveAside(std::string& error) {
    namespace fs = std::filesystem;
    close();
    // The journal files travel with the database: left behind, SQLite would read them as part of
    // the fresh file.
    constexpr std::string_view companions[] = {"-wal", "-shm", "-journal"};
    for (int n = 1; n < 100000; ++n) {
        const fs::path target = withSuffix(file_, ".damaged-" + std::to_string(n));
        bool taken = present(target);
        for (auto companion : companions) taken = taken || present(withSuffix(target, companion));
        if (taken) continue;

        std::error_code ec;
        fs::rename(file_, target, ec);
        if (ec) {
            error = ec.message();
            return std::nullopt;
        }
        for (auto companion : companions) {
            const fs::path from = withSuffix(file_, companion);
            if (!present(from)) continue;
            fs::rename(from, withSuffix(target, companion), ec);
            if (ec) {
                error = (from.filename().string() + ": ") + ec.message();
                return std::nullopt;
            }
        }
        // SQLite makes a -shm index while probing a file that has a WAL. It holds nothing of the
        // old file, so if it was not there before, it should not be left behind either; an empty
        // WAL holds nothing either.
        std::error_code ignored;
        if (!hadSharedMemory_) fs::remove(withSuffix(target, "-shm"), ignored);
        if (const auto wal = withSuffix(target, "-wal");
            fs::is_regular_file(wal, ignored) && fs::file_size(wal, ignored) == 0) {
            fs::remove(wal, ignored);
        }
        return target.filename().string();
    }
    error = "no free name";
    return std::nullopt;
}

std::optional<Failure> SqliteSettingsFile::write(const std::vector<Change>& changes, int waitMs, Values& standing) {
    if (db_ == nullptr) return Failure{closedBy_, "no settings file is open"};
    sqlite3_busy_timeout(db_, waitMs);
    auto failure = writeAll(changes, standing);
    // The name SQLite has the file under, which a rescue may have moved from file_.
    if (!failure) store_->committed(sqlite3_db_filename(db_, "main"));
    return failure;
}

std::optional<Failure> SqliteSettingsFile::writeAll(const std::vector<Change>& changes, Values& standing) {
    if (auto failure = prepareForWrites()) return failure;

    WriteScope scope(db_, {upsert_, erase_, select_});
    if (const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        return failure(rc);
    }
    for (const Change& change : changes) {
        const std::string& key = change.key;
        if (change.raise && change.value) {
            if (auto failed = raise(key, std::get<int>(*change.value), standing)) return failed;
            continue;
        }
        sqlite3_stmt* statement = change.value ? upsert_ : erase_;
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (change.value) {
            if (const int* number = std::get_if<int>(&*change.value)) {
                sqlite3_bind_int(statement, 2, *number);
            } else {
                const std::string& text = std::get<std::string>(*change.value);
                sqlite3_bind_text64(statement, 2, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
            }
        }
        if (const int rc = sqlite3_step(statement); rc != SQLITE_DONE) return failure(rc);
    }
    if (const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); rc != SQLITE_OK) return failure(rc);
    return std::nullopt;
}

// Inside the write transaction, so nobody can slip a value in between the look and the write.
std::optional<Failure> SqliteSettingsFile::raise(const std::string& key, int value, Values& standing) {
    sqlite3_reset(select_);
    sqlite3_bind_text64(select_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    const int rc = sqlite3_step(select_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failure(rc);
    std::optional<Value> stored = rc == SQLITE_ROW ? columnValue(select_, 0) : std::nullopt;
    sqlite3_reset(select_);
    if (recordStands(stored ? &*stored : nullptr, value)) {
        standing.insert_or_assign(key, std::move(*stored));
        return std::nullopt;
    }
    sqlite3_reset(upsert_);
    sqlite3_bind_text64(upsert_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(upsert_, 2, value);
    if (const int step = sqlite3_step(upsert_); step != SQLITE_DONE) return failure(step);
    return std::nullopt;
}

std::optional<Failure> SqliteSettingsFile::prepareForWrites() {
    if (upsert_ != nullptr && erase_ != nullptr && select_ != nullptr) return std::nullopt;

    auto run = [this](const char* sql) -> std::optional<Failure> {
        if (const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) return failure(rc);
        return std::nullopt;
    };
    const std::string journal = std::string("PRAGMA journal_mode=") + store_->journalMode();
    if (auto failed = run(journal.c_str())) return failed;
    if (auto failed = run("PRAGMA synchronous=NORMAL")) return failed;
    if (auto failed = run("CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)")) {
        return failed;
    }

    auto prepare = [this](const char* sql, sqlite3_stmt** statement) -> std::optional<Failure> {
        if (*statement != nullptr) return std::nullopt;
        const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
        if (rc != SQLITE_OK) return failure(rc);
        return std::nullopt;
    };
    if (auto failed = prepare("INSERT INTO settings(key, value) VALUES(?1, ?2) "
                              "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                              &upsert_)) {
        return failed;
    }
    if (auto failed = prepare("DELETE FROM settings WHERE key = ?1", &erase_)) return failed;
    return prepare("SELECT value FROM settings WHERE key = ?1", &select_);
}

Failure SqliteSettingsFile::failure(int code) const { return failureOf(db_, code); }

void SqliteSettingsFile::close() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    sqlite3_finalize(select_);
    upsert_ = nullptr;
    erase_ = nullptr;
    select_ = nullptr;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

}  // namespace sky

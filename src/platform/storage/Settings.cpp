#include "platform/storage/Settings.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <exception>
#include <system_error>

#include "platform/log/Log.h"
#include "platform/storage/FileStore.h"

namespace sky {

namespace {

// On the game's thread a lock is never waited for: a frame is 16 ms, and another copy of the game
// may hold the lock for as long as it likes. Pending writes are retried each frame instead.
constexpr int kGameBusyTimeoutMs = 0;
// At the very end nothing is left to stall, and a record must not be lost to a short write by
// another copy, so the last save waits this long.
constexpr int kLastSaveBusyTimeoutMs = 2000;

bool isLock(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The rules of getInt, shared by reads and by the raise that compares with the file.
std::optional<int> asInt(const Settings::Value& value) {
    if (const int* number = std::get_if<int>(&value)) return *number;
    const std::string& text = std::get<std::string>(value);
    int number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size() || std::to_string(number) != text) return std::nullopt;
    return number;
}

// A column as a value the game can read, or nothing for what it never writes.
std::optional<Settings::Value> columnValue(sqlite3_stmt* statement, int column);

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

// Damage is decided by what SQLite says about the file, never by errors that could pass (a lock,
// a full disk, a folder without permission): moving a good file aside would lose the player's settings.
bool isDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string message(sqlite3* db) {
    const char* text = db != nullptr ? sqlite3_errmsg(db) : nullptr;
    return text != nullptr ? text : "out of memory";
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = sqlite3_column_text(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                           : std::string();
}

std::optional<Settings::Value> columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: {
            // A number beyond what the game counts in reads as the nearest one it can: a record
            // of 99999999999 is still a record, shown as the highest the game shows, and no
            // lower one ever replaces it.
            const sqlite3_int64 number = sqlite3_column_int64(statement, column);
            return Settings::Value{static_cast<int>(std::clamp<sqlite3_int64>(number, INT_MIN, INT_MAX))};
        }
        case SQLITE_TEXT: return Settings::Value{columnText(statement, column)};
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

}  // namespace

Settings::Settings(std::filesystem::path file, Log& log, std::shared_ptr<FileStore> store)
    : file_(std::move(file)), log_(log), store_(store ? std::move(store) : diskStore()) {
    // If this fails, opening fails right after with a clearer message from SQLite.
    std::error_code ignored;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ignored);

    const std::string name = file_.filename().string();
    const bool hadSharedMemory = present(withSuffix(file_, "-shm"));
    auto failure = open();
    if (!failure) {
        if (sqlite3_db_readonly(db_, "main") == 1) {
            log_.write("Settings: " + name + " is read-only; using the values it holds, changes will not be saved");
            cannotKeep("the file is read-only");
        }
        return;
    }

    if (!failure->damaged) {
        cannotOpen(*failure);
        return;
    }

    std::string moveError;
    auto aside = moveAside(moveError);
    if (!aside) {
        // Starting a fresh file here would mean deleting the old one; keep it for someone to look at.
        log_.write("Settings: " + name + " could not be read (" + failure->reason + ") and could not be moved aside (" +
                   moveError + "); starting from defaults, changes will not be saved");
        cannotKeep(failure->reason);
        return;
    }
    // SQLite makes a -shm index while probing a file that has a WAL. It holds nothing of the old
    // file, so if it was not there before, it should not be left behind either; an empty WAL
    // holds nothing either.
    if (!hadSharedMemory) std::filesystem::remove(withSuffix(*aside, "-shm"), ignored);
    if (const auto wal = withSuffix(*aside, "-wal"); std::filesystem::is_regular_file(wal, ignored) &&
                                                     std::filesystem::file_size(wal, ignored) == 0) {
        std::filesystem::remove(wal, ignored);
    }
    log_.write("Settings: " + name + " could not be read (" + failure->reason + "); moved aside to " +
               aside->filename().string() + ", starting from defaults");

    if (auto again = open()) cannotOpen(*again);
}

Settings::~Settings() {
    saveWaiting(kLastSaveBusyTimeoutMs);
    if (hasPending() && !cannotKeep_) cannotKeep(lastFailure_.empty() ? "the file stayed locked" : lastFailure_);
    close();
}

void Settings::cannotOpen(const Failure& failure) {
    const std::string name = file_.filename().string();
    const bool read = readAsItStands();
    if (isLock(failure.code)) {
        reopen_ = true;
        log_.write("Settings: " + name + " is locked by another program (" + failure.reason +
                   "); using the values it holds and opening it again when it is free");
        return;
    }
    log_.write("Settings: " + name + (read ? " cannot be written (" : " could not be opened (") + failure.reason + "); " +
               (read ? "using the values it holds" : "starting from defaults") + ", changes will not be saved");
    cannotKeep(failure.reason);
}

// A file that is locked exclusively, or sits in a folder we may not write (SQLite needs to write
// beside it even to read), is still read as it stands on disk, ignoring locks. What another
// program has in flight is not seen, and nothing is ever written through this connection.
bool Settings::readAsItStands() {
    values_.clear();
    unreadable_.clear();
    if (!present(file_)) return false;
    sqlite3* db = nullptr;
    const std::string uri = fileUri(file_) + "?immutable=1";
    const bool read =
        sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK && !load(db);
    if (!read) {
        values_.clear();
        unreadable_.clear();
    }
    sqlite3_close_v2(db);
    return read;
}

std::optional<Settings::Failure> Settings::open() {
    // Values written while the file was out of reach win over what it held, except that a
    // raised record keeps the larger of the two.
    std::map<std::string, Value, std::less<>> mine;
    for (const auto& [key, write] : pending_) {
        if (auto it = values_.find(key); it != values_.end()) mine.emplace(key, it->second);
    }
    values_.clear();
    unreadable_.clear();
    auto keepMine = [&] {
        for (const auto& [key, write] : pending_) {
            auto it = mine.find(key);
            if (it == mine.end()) {
                values_.erase(key);
                continue;
            }
            auto stored = values_.find(key);
            const auto storedNumber = stored != values_.end() ? asInt(stored->second) : std::nullopt;
            if (write == Write::Raise && storedNumber && *storedNumber >= asInt(it->second).value_or(INT_MIN)) continue;
            values_.insert_or_assign(key, it->second);
        }
    };

    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file_.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        Failure failure{isDamage(rc), db != nullptr ? message(db) : sqlite3_errstr(rc), rc};
        sqlite3_close_v2(db);
        values_ = std::move(mine);
        return failure;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs_);
    // While the file is under suspicion, closing must not fold its WAL into it: whatever gets moved
    // aside should be exactly what was found.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));

    if (auto failure = load(db)) {
        sqlite3_close_v2(db);
        values_ = std::move(mine);
        unreadable_.clear();
        return failure;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, static_cast<int*>(nullptr));
    db_ = db;

    // A file that reads fine but cannot take writes (read-only, disk full) keeps its values; the
    // first save() reports why it cannot write and tries again.
    if (auto failure = prepareForWrites(); failure && failure->damaged) {
        close();
        values_ = std::move(mine);
        unreadable_.clear();
        return failure;
    }
    keepMine();
    return std::nullopt;
}

std::optional<Settings::Failure> Settings::load(sqlite3* db) {
    auto sqliteFailure = [db](int code) { return Failure{isDamage(code), message(db), code}; };

    {
        Statement check(db, "PRAGMA quick_check");
        if (check.prepared() != SQLITE_OK) return sqliteFailure(check.prepared());
        const int rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return sqliteFailure(rc);
        const std::string verdict = columnText(check.get(), 0);
        if (verdict != "ok") return Failure{true, "integrity check failed: " + firstProblem(verdict)};
    }

    {
        // Table names are case-insensitive, so a "Settings" view would block ours just the same.
        Statement kind(db, "SELECT type FROM sqlite_master WHERE name = 'settings' COLLATE NOCASE");
        if (kind.prepared() != SQLITE_OK) return sqliteFailure(kind.prepared());
        const int rc = sqlite3_step(kind.get());
        if (rc == SQLITE_DONE) return std::nullopt;  // a fresh file, or someone else's: the table gets added
        if (rc != SQLITE_ROW) return sqliteFailure(rc);
        if (columnText(kind.get(), 0) != "table") return Failure{true, "\"settings\" is not a table"};
    }

    {
        // Exactly key TEXT PRIMARY KEY and value without a declared type: any other affinity would
        // quietly turn the numbers we write into text or the texts into numbers.
        Statement columns(db, "PRAGMA table_info(settings)");
        if (columns.prepared() != SQLITE_OK) return sqliteFailure(columns.prepared());
        bool keyOk = false;
        bool valueOk = false;
        int count = 0;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
            ++count;
            const std::string column = columnText(columns.get(), 1);
            const std::string type = columnText(columns.get(), 2);
            const int primaryKey = sqlite3_column_int(columns.get(), 5);
            if (equalsNoCase(column, "key")) keyOk = equalsNoCase(type, "TEXT") && primaryKey == 1;
            if (equalsNoCase(column, "value")) valueOk = (type.empty() || equalsNoCase(type, "BLOB")) && primaryKey == 0;
        }
        if (rc != SQLITE_DONE) return sqliteFailure(rc);
        if (count != 2 || !keyOk || !valueOk) return Failure{true, "the settings table has an unexpected layout"};
    }

    Statement rows(db, "SELECT key, value FROM settings");
    if (rows.prepared() != SQLITE_OK) return sqliteFailure(rows.prepared());
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        // Keys this game writes are always text; anything else cannot even be named by it.
        if (sqlite3_column_type(rows.get(), 0) != SQLITE_TEXT) continue;
        std::string key = columnText(rows.get(), 0);
        if (auto value = columnValue(rows.get(), 1)) {
            values_.insert_or_assign(std::move(key), std::move(*value));
        } else {
            unreadable_.insert(std::move(key));
        }
    }
    if (rc != SQLITE_DONE) return sqliteFailure(rc);
    return std::nullopt;
}

std::optional<Settings::Failure> Settings::prepareForWrites() {
    if (db_ == nullptr) return Failure{false, "no settings file is open", reopen_ ? SQLITE_BUSY : SQLITE_CANTOPEN};
    if (upsert_ != nullptr && erase_ != nullptr && select_ != nullptr) return std::nullopt;

    auto run = [this](const char* sql) -> std::optional<Failure> {
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return Failure{isDamage(rc), message(db_), rc};
        return std::nullopt;
    };
    const std::string journal = std::string("PRAGMA journal_mode=") + store_->journalMode();
    if (auto failure = run(journal.c_str())) return failure;
    if (auto failure = run("PRAGMA synchronous=NORMAL")) return failure;
    if (auto failure = run("CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)")) {
        return failure;
    }

    auto prepare = [this](const char* sql, sqlite3_stmt** statement) -> std::optional<Failure> {
        const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
        if (rc != SQLITE_OK) return Failure{isDamage(rc), message(db_), rc};
        return std::nullopt;
    };
    if (upsert_ == nullptr) {
        if (auto failure = prepare("INSERT INTO settings(key, value) VALUES(?1, ?2) "
                                   "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                   &upsert_)) {
            return failure;
        }
    }
    if (erase_ == nullptr) {
        if (auto failure = prepare("DELETE FROM settings WHERE key = ?1", &erase_)) return failure;
    }
    if (select_ == nullptr) {
        if (auto failure = prepare("SELECT value FROM settings WHERE key = ?1", &select_)) return failure;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> Settings::moveAside(std::string& error) const {
    namespace fs = std::filesystem;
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
        return target;
    }
    error = "no free name";
    return std::nullopt;
}

int Settings::getInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    return asInt(it->second).value_or(defaultValue);
}

std::string Settings::getString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (const auto* value = std::get_if<std::string>(&it->second)) return *value;
    }
    return std::string(defaultValue);
}

bool Settings::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Settings::setInt(std::string_view key, int value) { set(key, Value{value}); }

void Settings::setString(std::string_view key, std::string_view value) { set(key, Value{std::string(value)}); }

void Settings::raiseInt(std::string_view key, int value) {
    if (auto it = values_.find(key); it != values_.end()) {
        if (auto current = asInt(it->second); current && *current >= value) return;
    }
    set(key, Value{value}, Write::Raise);
}

void Settings::set(std::string_view key, Value value, Write write) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Menus tend to write the same value back every frame; that must not turn into disk writes.
        if (it->second == value) return;
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    pending_.insert_or_assign(std::string(key), write);
    if (auto old = unreadable_.find(key); old != unreadable_.end()) unreadable_.erase(old);
}

void Settings::deleteKey(std::string_view key) {
    bool existed = false;
    if (auto it = values_.find(key); it != values_.end()) {
        values_.erase(it);
        existed = true;
    }
    if (auto it = unreadable_.find(key); it != unreadable_.end()) {
        unreadable_.erase(it);
        existed = true;
    }
    if (existed) pending_.insert_or_assign(std::string(key), Write::Set);
}

void Settings::save() { saveWaiting(kGameBusyTimeoutMs); }

void Settings::retry() {
    if (reopen_ || retrySave_) save();
}

void Settings::saveWaiting(int milliseconds) {
    busyTimeoutMs_ = milliseconds;
    if (reopen_) {
        // Opening again reads the file anew; it needs no pending write to be worth it. Until it
        // opens, what was read as it stood is kept.
        auto values = values_;
        auto unreadable = unreadable_;
        if (auto failure = open()) {
            values_ = std::move(values);
            unreadable_ = std::move(unreadable);
            reopen_ = isLock(failure->code);
        } else {
            reopen_ = false;
        }
    }
    if (pending_.empty()) {
        busyTimeoutMs_ = kGameBusyTimeoutMs;
        return;
    }
    if (db_ != nullptr) sqlite3_busy_timeout(db_, milliseconds);
    std::optional<Failure> failure;
    try {
        failure = writePending();
    } catch (const std::exception& e) {
        failure = Failure{false, e.what()};
    } catch (...) {
        failure = Failure{false, "unknown error"};
    }
    busyTimeoutMs_ = kGameBusyTimeoutMs;
    if (db_ != nullptr) sqlite3_busy_timeout(db_, kGameBusyTimeoutMs);
    if (!failure) {
        pending_.clear();
        retrySave_ = false;
        lastFailure_.clear();
        store_->committed();
        return;
    }
    retrySave_ = isLock(failure->code);
    if (failure->reason == lastFailure_) return;  // a lock held for minutes is one line, not thousands
    lastFailure_ = failure->reason;
    try {
        log_.write("Settings: save failed (" + failure->reason + ")");
    } catch (...) {
        // Nothing left to report with; the writes stay pending either way.
    }
    if (!retrySave_) cannotKeep(failure->reason, true);
}

void Settings::cannotKeep(const std::string& reason, bool forNow) {
    if (cannotKeep_) return;
    cannotKeep_.emplace(reason, forNow);
    if (onCannotKeep_) onCannotKeep_(reason, forNow);
}

void Settings::onCannotKeep(std::function<void(const std::string& reason, bool forNow)> handler) {
    onCannotKeep_ = std::move(handler);
    if (cannotKeep_ && onCannotKeep_) onCannotKeep_(cannotKeep_->first, cannotKeep_->second);
}

std::optional<Settings::Failure> Settings::writePending() {
    if (auto failure = prepareForWrites()) return failure;
    auto sqliteFailure = [this](int code) { return Failure{isDamage(code), message(db_), code}; };

    WriteScope scope(db_, {upsert_, erase_, select_});
    if (const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        return sqliteFailure(rc);
    }

    for (const auto& [key, write] : pending_) {
        auto it = values_.find(key);
        if (it != values_.end() && write == Write::Raise) {
            if (auto failure = raise(key, std::get<int>(it->second))) return failure;
            continue;
        }
        sqlite3_stmt* statement = it != values_.end() ? upsert_ : erase_;
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (it != values_.end()) {
            if (const int* number = std::get_if<int>(&it->second)) {
                sqlite3_bind_int(statement, 2, *number);
            } else {
                const std::string& text = std::get<std::string>(it->second);
                sqlite3_bind_text64(statement, 2, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
            }
        }
        if (const int rc = sqlite3_step(statement); rc != SQLITE_DONE) return sqliteFailure(rc);
    }

    if (const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); rc != SQLITE_OK) return sqliteFailure(rc);
    return std::nullopt;
}

// Inside the write transaction, so nobody can slip a value in between the look and the write.
std::optional<Settings::Failure> Settings::raise(const std::string& key, int value) {
    sqlite3_reset(select_);
    sqlite3_bind_text64(select_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    const int rc = sqlite3_step(select_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Failure{isDamage(rc), message(db_), rc};
    std::optional<Value> stored = rc == SQLITE_ROW ? columnValue(select_, 0) : std::nullopt;
    sqlite3_reset(select_);
    if (const auto number = stored ? asInt(*stored) : std::nullopt; number && *number >= value) {
        values_.insert_or_assign(key, *stored);  // someone else's higher record stands, and shows
        return std::nullopt;
    }
    sqlite3_reset(upsert_);
    sqlite3_bind_text64(upsert_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(upsert_, 2, value);
    if (const int step = sqlite3_step(upsert_); step != SQLITE_DONE) return Failure{isDamage(step), message(db_), step};
    return std::nullopt;
}

bool Settings::hasPending() const { return !pending_.empty(); }

std::vector<std::pair<std::string, Settings::Value>> Settings::all() const {
    return {values_.begin(), values_.end()};
}

const std::filesystem::path& Settings::file() const { return file_; }

void Settings::close() {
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

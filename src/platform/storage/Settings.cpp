#include "platform/storage/Settings.h"

#include <sqlite3.h>

#include <climits>
#include <cstdint>
#include <exception>
#include <system_error>

#include "platform/log/Log.h"

namespace sky {

namespace {

// Only a second copy of the game can hold the lock; waiting longer than this would freeze it.
constexpr int kBusyTimeoutMs = 1000;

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
    WriteScope(sqlite3* db, sqlite3_stmt* a, sqlite3_stmt* b) : db_(db), a_(a), b_(b) {}
    ~WriteScope() {
        sqlite3_reset(a_);
        sqlite3_clear_bindings(a_);
        sqlite3_reset(b_);
        sqlite3_clear_bindings(b_);
        if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

private:
    sqlite3* db_;
    sqlite3_stmt* a_;
    sqlite3_stmt* b_;
};

}  // namespace

Settings::Settings(std::filesystem::path file, Log& log) : file_(std::move(file)), log_(log) {
    // If this fails, opening fails right after with a clearer message from SQLite.
    std::error_code ignored;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ignored);

    const std::string name = file_.filename().string();
    const bool hadSharedMemory = present(withSuffix(file_, "-shm"));
    auto failure = open();
    if (!failure) return;

    if (!failure->damaged) {
        log_.write("Settings: " + name + " could not be opened (" + failure->reason +
                   "); starting from defaults, changes will not be saved");
        return;
    }

    std::string moveError;
    auto aside = moveAside(moveError);
    if (!aside) {
        // Starting a fresh file here would mean deleting the old one; keep it for someone to look at.
        log_.write("Settings: " + name + " could not be read (" + failure->reason + ") and could not be moved aside (" +
                   moveError + "); starting from defaults, changes will not be saved");
        return;
    }
    // SQLite makes a -shm index while probing a file that has a WAL. It holds nothing of the old
    // file, so if it was not there before, it should not be left behind either.
    if (!hadSharedMemory) std::filesystem::remove(withSuffix(*aside, "-shm"), ignored);
    log_.write("Settings: " + name + " could not be read (" + failure->reason + "); moved aside to " +
               aside->filename().string() + ", starting from defaults");

    if (auto again = open()) {
        log_.write("Settings: " + name + " could not be opened (" + again->reason +
                   "); starting from defaults, changes will not be saved");
    }
}

Settings::~Settings() {
    save();
    close();
}

std::optional<Settings::Failure> Settings::open() {
    values_.clear();
    unreadable_.clear();

    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file_.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        Failure failure{isDamage(rc), db != nullptr ? message(db) : sqlite3_errstr(rc)};
        sqlite3_close_v2(db);
        return failure;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // While the file is under suspicion, closing must not fold its WAL into it: whatever gets moved
    // aside should be exactly what was found.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));

    if (auto failure = load(db)) {
        sqlite3_close_v2(db);
        values_.clear();
        unreadable_.clear();
        return failure;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, static_cast<int*>(nullptr));
    db_ = db;

    // A file that reads fine but cannot take writes (read-only, disk full) keeps its values; the
    // first save() reports why it cannot write and tries again.
    if (auto failure = prepareForWrites(); failure && failure->damaged) {
        close();
        values_.clear();
        unreadable_.clear();
        return failure;
    }
    return std::nullopt;
}

std::optional<Settings::Failure> Settings::load(sqlite3* db) {
    auto sqliteFailure = [db](int code) { return Failure{isDamage(code), message(db)}; };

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
        switch (sqlite3_column_type(rows.get(), 1)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 number = sqlite3_column_int64(rows.get(), 1);
                if (number >= INT_MIN && number <= INT_MAX) {
                    values_.insert_or_assign(std::move(key), Value{static_cast<int>(number)});
                } else {
                    unreadable_.insert(std::move(key));
                }
                break;
            }
            case SQLITE_TEXT:
                values_.insert_or_assign(std::move(key), Value{columnText(rows.get(), 1)});
                break;
            default:
                unreadable_.insert(std::move(key));
                break;
        }
    }
    if (rc != SQLITE_DONE) return sqliteFailure(rc);
    return std::nullopt;
}

std::optional<Settings::Failure> Settings::prepareForWrites() {
    if (db_ == nullptr) return Failure{false, "no settings file is open"};
    if (upsert_ != nullptr && erase_ != nullptr) return std::nullopt;

    auto run = [this](const char* sql) -> std::optional<Failure> {
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return Failure{isDamage(rc), message(db_)};
        return std::nullopt;
    };
    if (auto failure = run("PRAGMA journal_mode=WAL")) return failure;
    if (auto failure = run("PRAGMA synchronous=NORMAL")) return failure;
    if (auto failure = run("CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)")) {
        return failure;
    }

    auto prepare = [this](const char* sql, sqlite3_stmt** statement) -> std::optional<Failure> {
        const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
        if (rc != SQLITE_OK) return Failure{isDamage(rc), message(db_)};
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
    const int* value = std::get_if<int>(&it->second);
    return value != nullptr ? *value : defaultValue;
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

void Settings::set(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Menus tend to write the same value back every frame; that must not turn into disk writes.
        if (it->second == value) return;
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    pending_.emplace(key);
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
    if (existed) pending_.emplace(key);
}

void Settings::save() {
    if (pending_.empty()) return;
    std::string failure;
    try {
        failure = writePending();
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (failure.empty()) {
        pending_.clear();
        return;
    }
    try {
        log_.write("Settings: save failed (" + failure + ")");
    } catch (...) {
        // Nothing left to report with; the writes stay pending either way.
    }
}

std::string Settings::writePending() {
    if (auto failure = prepareForWrites()) return failure->reason;

    WriteScope scope(db_, upsert_, erase_);
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return message(db_);

    for (const std::string& key : pending_) {
        auto it = values_.find(key);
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
        if (sqlite3_step(statement) != SQLITE_DONE) return message(db_);
    }

    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return message(db_);
    return {};
}

bool Settings::hasPending() const { return !pending_.empty(); }

std::vector<std::pair<std::string, Settings::Value>> Settings::all() const {
    return {values_.begin(), values_.end()};
}

const std::filesystem::path& Settings::file() const { return file_; }

void Settings::close() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    upsert_ = nullptr;
    erase_ = nullptr;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

}  // namespace sky

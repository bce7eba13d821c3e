#include "platform/storage/Settings.h"

#include <climits>
#include <exception>

#include "platform/log/Log.h"

namespace sky {

namespace {

using Failure = SettingsFile::Failure;
using Fault = SettingsFile::Fault;

// On the game's thread a lock is never waited for: a frame is 16 ms, and another copy of the game
// may hold the lock for as long as it likes. Pending writes are retried each frame instead.
constexpr int kGameBusyTimeoutMs = 0;
// At the very end nothing is left to stall, and a record must not be lost to a short write by
// another copy, so the last save waits this long.
constexpr int kLastSaveBusyTimeoutMs = 2000;

}  // namespace

Settings::Settings(std::unique_ptr<SettingsFile> file, Log& log) : file_(std::move(file)), log_(log) {
    const std::string name = file_->name();
    auto failure = open(kGameBusyTimeoutMs);
    if (!failure) {
        if (file_->readOnly()) {
            log_.write("Settings: " + name + " is read-only; using the values it holds, changes will not be saved");
            cannotKeep("the file is read-only");
        }
        return;
    }
    if (failure->fault != Fault::Corrupt) {
        cannotOpen(*failure);
        return;
    }

    std::string moveError;
    auto aside = file_->moveAside(moveError);
    if (!aside) {
        // Starting a fresh file here would mean deleting the old one; keep it for someone to look at.
        log_.write("Settings: " + name + " could not be read (" + failure->reason + ") and could not be moved aside (" +
                   moveError + "); starting from defaults, changes will not be saved");
        cannotKeep(failure->reason);
        return;
    }
    log_.write("Settings: " + name + " could not be read (" + failure->reason + "); moved aside to " + *aside +
               ", starting from defaults");
    if (auto again = open(kGameBusyTimeoutMs)) cannotOpen(*again);
}

Settings::~Settings() {
    saveWaiting(kLastSaveBusyTimeoutMs);
    if (!pending_.empty() && !cannotKeep_) cannotKeep(lastFailure_.empty() ? "the file stayed locked" : lastFailure_);
}

// Values written while the file was out of reach win over what it held, except that a raised
// record keeps the larger of the two. Until the file opens, the values already shown are kept.
std::optional<Failure> Settings::open(int waitMs) {
    SettingsFile::Contents read;
    if (auto failure = file_->open(read, waitMs)) return failure;
    for (auto it = pending_.begin(); it != pending_.end();) {
        const auto& [key, write] = *it;
        auto mine = values_.find(key);
        if (mine == values_.end()) {
            read.values.erase(key);
            ++it;
            continue;
        }
        auto stored = read.values.find(key);
        if (write == Write::Raise && recordStands(stored != read.values.end() ? &stored->second : nullptr,
                                                  intValue(mine->second).value_or(INT_MIN))) {
            it = pending_.erase(it);  // the file's record stands as it is written: nothing to raise
            continue;
        }
        read.values.insert_or_assign(key, mine->second);
        ++it;
    }
    values_ = std::move(read.values);
    unreadable_ = std::move(read.unreadable);
    return std::nullopt;
}

void Settings::cannotOpen(const Failure& failure) {
    const std::string name = file_->name();
    auto stands = file_->readAsItStands();
    values_ = stands ? std::move(stands->values) : SettingsFile::Values{};
    unreadable_ = stands ? std::move(stands->unreadable) : std::set<std::string, std::less<>>{};
    if (failure.fault == Fault::Busy) {
        reopen_ = true;
        log_.write("Settings: " + name + " is locked by another program (" + failure.reason +
                   "); using the values it holds and opening it again when it is free");
        return;
    }
    const bool read = stands.has_value();
    log_.write("Settings: " + name + (read ? " cannot be written (" : " could not be opened (") + failure.reason + "); " +
               (read ? "using the values it holds" : "starting from defaults") + ", changes will not be saved");
    cannotKeep(failure.reason);
}

int Settings::getInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    return intValue(it->second).value_or(defaultValue);
}

std::string Settings::getString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (const auto* value = std::get_if<std::string>(&it->second)) return *value;
    }
    return std::string(defaultValue);
}

void Settings::setInt(std::string_view key, int value) { set(key, Value{value}); }

void Settings::setString(std::string_view key, std::string_view value) { set(key, Value{std::string(value)}); }

bool Settings::raiseInt(std::string_view key, int value) {
    if (auto it = values_.find(key); recordStands(it != values_.end() ? &it->second : nullptr, value)) return false;
    set(key, Value{value}, Write::Raise);
    return true;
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
    if (reopen_) {
        // Opening again reads the file anew; it needs no pending write to be worth it.
        auto failure = open(milliseconds);
        reopen_ = failure && failure->fault == Fault::Busy;
    }
    if (pending_.empty()) return;

    std::optional<Failure> failure;
    SettingsFile::Values standing;
    try {
        std::vector<SettingsFile::Change> changes;
        changes.reserve(pending_.size());
        for (const auto& [key, write] : pending_) {
            auto it = values_.find(key);
            changes.push_back({key, it != values_.end() ? std::optional<Value>(it->second) : std::nullopt,
                               write == Write::Raise});
        }
        failure = file_->write(changes, milliseconds, standing);
    } catch (const std::exception& e) {
        failure = Failure{Fault::Unusable, e.what()};
    } catch (...) {
        failure = Failure{Fault::Unusable, "unknown error"};
    }
    if (!failure) {
        // Someone else's higher record stands, and shows.
        for (auto& [key, value] : standing) values_.insert_or_assign(key, std::move(value));
        pending_.clear();
        retrySave_ = false;
        lastFailure_.clear();
        return;
    }
    retrySave_ = failure->fault == Fault::Busy;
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

std::vector<std::pair<std::string, Settings::Value>> Settings::all() const {
    return {values_.begin(), values_.end()};
}

}  // namespace sky

/*
 * Turns each event into a line of JSON and appends it to a file, on a worker thread or, without
 * one, on the caller's. With a worker, logEvent() queues the line and run() takes the whole queue
 * as one batch for write(). mutex_ guards queue_, inFlight_ and stopping_, but is released during
 * disk work. out_ has no lock: the worker alone uses it until the destructor has joined.
 */
#include "platform/analytics/JsonLinesAnalytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/storage/RegularFile.h"
#include "platform/time/LocalTime.h"

namespace sky {

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path folder, std::function<void(const std::string&)> onError,
                                       Now now, bool ownThread)
    : folder_(std::move(folder)), onError_(std::move(onError)), now_(now ? std::move(now) : Now(&JsonLinesAnalytics::isoNow)) {
    // Started in the body, once the members run() uses are initialised.
    if (ownThread) worker_ = std::thread([this] { run(); });
}

JsonLinesAnalytics::~JsonLinesAnalytics() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();  // the worker writes what is queued before it ends
    if (out_) std::fclose(out_);
}

void JsonLinesAnalytics::logEvent(std::string_view event, std::string_view parameter, std::string_view value) {
    nlohmann::ordered_json j;
    j["event"] = event;
    j["parameter"] = parameter;
    j["value"] = value;
    // Stamped here, so a line that waits in the queue still carries the time it was logged.
    j["time"] = now_();
    // Texts that are not UTF-8 are written with replacement characters rather than lost.
    std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!worker_.joinable()) {
        write({std::move(line)});
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(line));
    }
    wake_.notify_one();
}

void JsonLinesAnalytics::flush() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: run() empties it before writing, and inFlight_ covers that
    // gap. Without a worker both stay empty and this returns at once.
    written_.wait(lock, [&] { return queue_.empty() && inFlight_ == 0; });
}

void JsonLinesAnalytics::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty() && stopping_) return;
        std::deque<std::string> batch;
        // Lines logged during the write collect in the emptied queue_ and form the next batch.
        batch.swap(queue_);
        inFlight_ = batch.size();
        lock.unlock();
        write(batch);
        lock.lock();
        inFlight_ = 0;
        written_.notify_all();
    }
}

void JsonLinesAnalytics::write(const std::deque<std::string>& batch) {
    std::string why;
    if (!out_) {
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        const int fd = openRegularFile(folder_ / kFileName, O_WRONLY | O_APPEND | O_CREAT, why);
        // fdopen owns the descriptor only if it succeeds; otherwise it must be closed here.
        if (fd >= 0 && !(out_ = ::fdopen(fd, "ab"))) ::close(fd);
    }
    bool written = out_ != nullptr;
    for (const std::string& line : batch)
        written = written && std::fwrite(line.data(), 1, line.size(), out_) == line.size() && std::fputc('\n', out_) != EOF;
    // Flushing brings out errors that buffering held back, such as a full disk.
    written = written && std::fflush(out_) == 0;
    if (!written) {
        if (onError_) onError_("analytics: " + (folder_ / kFileName).string() + " cannot be written" +
                               (why.empty() ? "" : " (" + why + ")") + "; " + std::to_string(batch.size()) +
                               " event(s) dropped");
        if (out_) std::fclose(out_);  // the next batch tries again
        out_ = nullptr;
    }
}

std::string JsonLinesAnalytics::isoNow() { return LocalTime::stampNow(); }

}  // namespace sky

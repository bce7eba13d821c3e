#pragma once
// The analytics logger we ship: one JSON object a line, {"event", "parameter", "value",
// "time"}, appended to a file in the data folder. A worker thread does the writing, so a
// press never waits for the disk; flush() and the destructor wait until every line is written.
// Without a thread of its own (the browser) each line is written as it is logged: a game logs
// a few, on menu choices.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/analytics/Analytics.h"
#include "platform/storage/DataFiles.h"
#include "platform/Threads.h"

namespace sky {

class JsonLinesAnalytics : public AnalyticsLogger {
public:
    static constexpr const char* kFileName = dataFiles::kAnalytics;
    // Local time in ISO 8601 with milliseconds and the UTC offset, for the "time" field, from
    // the game's clock (LocalTime), so a run that names its start time is the same every time.
    using Now = std::function<std::string()>;

    // Nothing is created until the first event: the folder and the file come then. When the
    // file cannot be opened (or something not a file stands in its place), onError hears why
    // (from the writing thread) and that batch is dropped: analytics never stops a game.
    JsonLinesAnalytics(std::filesystem::path folder, std::function<void(const std::string&)> onError, Now now = {},
                       bool ownThread = kOwnThreads);
    ~JsonLinesAnalytics() override;

    void logEvent(std::string_view event, std::string_view parameter, std::string_view value) override;
    void flush() override;

    static std::string isoNow();

private:
    void run();
    void write(const std::deque<std::string>& batch);

    std::filesystem::path folder_;
    std::function<void(const std::string&)> onError_;
    std::FILE* out_ = nullptr;
    Now now_;
    std::mutex mutex_;
    std::condition_variable wake_, written_;
    std::deque<std::string> queue_;
    size_t inFlight_ = 0;  // lines taken off the queue but not yet written
    bool stopping_ = false;
    std::thread worker_;  // none without a thread of our own
};

}  // namespace sky

#pragma once
// Every line a log delivers from now on, kept in memory for a test to read. A sink of the log
// like any other, so a test sees what the game's own sinks see; the lines live as long as the
// log may still deliver, even past this object.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/Log.h"

namespace sky::test {

class KeptLines {
public:
    explicit KeptLines(Log& log) {
        log.addSink([kept = kept_](std::string_view line) {
            std::lock_guard lock(kept->mutex);
            kept->lines.emplace_back(line);
        });
    }
    // Read from the test's thread while other threads may still write.
    std::vector<std::string> lines() const {
        std::lock_guard lock(kept_->mutex);
        return kept_->lines;
    }

private:
    struct Kept {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Kept> kept_ = std::make_shared<Kept>();
};

}  // namespace sky::test

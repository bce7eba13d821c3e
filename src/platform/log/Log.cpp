#include "platform/log/Log.h"

namespace sky {

void Log::write(std::string_view line) {
    std::lock_guard lock(mutex_);
    if (keep_) kept_.emplace_back(line);
    for (auto& sink : sinks_) sink(line);
}

void Log::addSink(Sink sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

void Log::keepLines(bool keep) {
    std::lock_guard lock(mutex_);
    keep_ = keep;
}

std::vector<std::string> Log::lines() const {
    std::lock_guard lock(mutex_);
    return kept_;
}

}  // namespace sky

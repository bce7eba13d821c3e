#include "platform/log/Log.h"

namespace sky {

void Log::deliver(std::string_view line) {
    delivering_ = true;
    for (auto& sink : sinks_) sink(line);
    delivering_ = false;
}

void Log::write(std::string_view line) {
    std::lock_guard lock(mutex_);
    if (delivering_) {
        // Only this thread can be inside a sink while we hold the lock: a sink wrote this.
        if (!deliveringSinkLine_) fromSinks_.emplace_back(line);
        return;
    }
    deliver(line);
    deliveringSinkLine_ = true;
    for (size_t i = 0; i < fromSinks_.size(); ++i) deliver(fromSinks_[i]);  // does not grow meanwhile
    deliveringSinkLine_ = false;
    fromSinks_.clear();
}

void Log::addSink(Sink sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

}  // namespace sky

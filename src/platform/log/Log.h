#pragma once
// The engine log: plain text lines, written from any thread.
// Sinks receive every line exactly as the game wrote it, nothing added.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sky {

class Log {
public:
    using Sink = std::function<void(std::string_view line)>;

    void write(std::string_view line);
    // Sinks are added at start-up, before other threads may write.
    void addSink(Sink sink);
    // Keeps every line in memory (tests, state dumps).
    void keepLines(bool keep);
    std::vector<std::string> lines() const;

private:
    mutable std::mutex mutex_;
    std::vector<Sink> sinks_;
    std::vector<std::string> kept_;
    bool keep_ = false;
};

}  // namespace sky

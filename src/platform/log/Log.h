#pragma once
// The engine log: plain text lines, written from any thread.
// Sinks receive every line exactly as the game wrote it, nothing added, one line at a time.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sky {

class Log {
public:
    using Sink = std::function<void(std::string_view line)>;

    // A sink may write to the log itself: its line reaches the sinks after the one being
    // delivered, never from inside it (and a line a sink writes while given such a line is
    // dropped, so a sink that logs everything it sees cannot loop).
    void write(std::string_view line);
    // Sinks are added at start-up, before other threads may write.
    void addSink(Sink sink);

private:
    void deliver(std::string_view line);

    // Recursive, so a sink on the writing thread can write; other threads wait their turn.
    std::recursive_mutex mutex_;
    std::vector<Sink> sinks_;
    std::vector<std::string> fromSinks_;  // written by a sink, waiting for the current line to finish
    bool delivering_ = false;
    bool deliveringSinkLine_ = false;
};

}  // namespace sky

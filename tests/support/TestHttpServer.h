#pragma once
// A small HTTP server on 127.0.0.1 for tests, on a thread of its own. Each connection gets
// the answer set at that moment; the request line of every connection is kept.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sky::test {

class TestHttpServer {
public:
    enum class Mode {
        Answer,    // status and body as set
        Reset,     // the connection is reset before any answer
        Truncate,  // the headers promise the whole body, half of it comes, then the connection closes
        Stall,     // the headers, promising a body, and nothing more until the server stops
        Slow,      // status and body as set, a third of a second late
        Trickle,   // the headers, then the body a byte every 50 ms, fast enough never to count as slow
    };

    TestHttpServer();
    ~TestHttpServer();

    void answer(int status, std::string body);
    void setMode(Mode m);
    // The status line's reason phrase in place of the usual one.
    void setReason(std::string reason);
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> requests() const;

private:
    void run();
    void serve(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    Mode mode_ = Mode::Answer;
    int status_ = 200;
    std::string body_;
    std::string reason_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace sky::test

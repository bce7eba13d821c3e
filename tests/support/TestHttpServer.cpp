/*
 * Answers HTTP requests from one background thread that takes connections one at a time, so a
 * stalled or trickled answer holds up later ones until the server stops. The test's thread sets
 * the answer under the mutex; the serving thread copies it once a request has been read, then
 * sends without the lock. Shutdown rests on the stop flag, which the accept loop and both endless
 * answers keep checking.
 */
#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace sky::test {

TestHttpServer::TestHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays zero, so bind picks a free one and getsockname below reads it back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 16) != 0)
        throw std::runtime_error("test server can't listen");
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
}

TestHttpServer::~TestHttpServer() {
    // The flag must be set before the join, and the listener closed only after it, since the
    // thread still polls that descriptor.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

// Also puts the mode back to Answer, so a test that wants this body truncated or slow calls
// setMode afterwards.
void TestHttpServer::answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    mode_ = Mode::Answer;
    status_ = status;
    body_ = std::move(body);
}

void TestHttpServer::setMode(Mode m) {
    std::lock_guard lock(mutex_);
    mode_ = m;
}

void TestHttpServer::setReason(std::string reason) {
    std::lock_guard lock(mutex_);
    reason_ = std::move(reason);
}

std::vector<std::string> TestHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void TestHttpServer::run() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        // The 20 ms limit lets the loop notice stop_; a bare accept could block the destructor's
        // join forever.
        if (::poll(&p, 1, 20) <= 0) continue;
        int client = ::accept(listener_, nullptr, nullptr);
        if (client >= 0) serve(client);
    }
}

void TestHttpServer::serve(int client) {
    std::string request;
    char buf[1024];
    // Headers may come in pieces, so this reads up to the blank line. After a second of silence or
    // a close, whatever came is still recorded and answered.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) break;
        ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, size_t(n));
    }
    Mode mode;
    int status;
    std::string body;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request.substr(0, request.find("\r\n")));
        mode = mode_;
        status = status_;
        body = body_;
    }
    auto sendAll = [&](const std::string& s) {
        for (size_t sent = 0; sent < s.size();) {
            // MSG_NOSIGNAL makes a client that hung up an error here instead of a SIGPIPE that
            // would end the test program.
            ssize_t n = ::send(client, s.data() + sent, s.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += size_t(n);
        }
    };
    std::string reason = status == 200 ? "OK" : status == 404 ? "Not Found" : status == 500 ? "Internal Server Error" : "Status";
    {
        std::lock_guard lock(mutex_);
        if (!reason_.empty()) reason = reason_;
    }
    // A stalled answer always promises a body, so the client is left waiting for it.
    const size_t promised = mode == Mode::Trickle ? size_t(1) << 30
                            : mode == Mode::Stall ? std::max<size_t>(body.size(), 1)
                                                  : body.size();
    // Truncate promises the full length: for a 10-byte body the header says 10 and 5 bytes follow.
    const std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                             "\r\nContent-Type: application/zip\r\nConnection: close\r\nContent-Length: " +
                             std::to_string(promised) + "\r\n\r\n";
    if (mode == Mode::Reset) {
        linger l{1, 0};  // closing with no linger time sends a reset
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else if (mode == Mode::Answer || mode == Mode::Slow) {
        if (mode == Mode::Slow) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sendAll(head + body);
    } else if (mode == Mode::Trickle) {
        sendAll(head);
        for (size_t i = 0; !stop_; i = (i + 1) % std::max<size_t>(body.size(), 1)) {
            sendAll(body.empty() ? std::string("x") : body.substr(i, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    } else if (mode == Mode::Truncate) {
        sendAll(head + body.substr(0, body.size() / 2));
    } else {
        sendAll(head);
        while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(client);
}

}  // namespace sky::test

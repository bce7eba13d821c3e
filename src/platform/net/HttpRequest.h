#pragma once
// One HTTP(S) GET, on libcurl's multi interface on the desktop (HttpRequest.cpp) and on the
// page's fetch in the browser (web/FetchHttpRequest.cpp). Nothing runs on a thread of ours:
// poll() is called once per frame, moves the transfer on as far as it can without waiting, and
// says whether it has finished. Dropping the request ends the transfer at once.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/Printable.h"

namespace sky {

struct HttpOptions {
    // A server that never answers, or answers a trickle, must not hold the download forever:
    // both end in the error path and the next check tries again.
    long connectTimeoutSeconds = 15;
    long lowSpeedBytesPerSecond = 64;
    long lowSpeedSeconds = 20;
    // A trickle just above the low-speed limit would otherwise run until the size cap, for days.
    long totalTimeoutSeconds = 120;
    // A body beyond this ends the transfer with an error instead of filling memory and disk:
    // room for a catalogue at its unpacked limit, stored uncompressed.
    size_t maxBodyBytes = size_t(65) << 20;
    // Headless runs never wait for the clock, so a transfer would end at whatever frame the
    // network happened to finish in. With this set, a poll of an unfinished transfer waits for
    // it to end (within the limits above): it ends at the same frame every time. A window
    // never waits.
    bool waitInPoll = false;
};

class HttpRequest {
public:
    // Starts the transfer; never blocks. A URL libcurl refuses finishes at the first poll
    // with its error.
    static std::unique_ptr<HttpRequest> get(const std::string& url, const HttpOptions& options = {});
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // True once the transfer has finished, with or without error. Never waits, unless the
    // request was made with waitInPoll.
    bool poll();
    bool isDone() const { return done_; }
    // Empty on success. Otherwise the network layer's message, or for an HTTP status of 400
    // or above the number and its reason phrase, as in "404 Not Found" (statusError()).
    static constexpr size_t kReasonMaxBytes = 128;
    // The errors every backend gives in the same words: a status of 400 or above with the
    // server's phrase, which is bound for the log, so escaped and cut past kReasonMaxBytes (real
    // ones are a few words); and a body past HttpOptions::maxBodyBytes.
    static std::string statusError(long status, std::string_view reason) {
        std::string error = std::to_string(status);
        if (!reason.empty()) error.append(" ").append(printable(reason, kReasonMaxBytes));
        return error;
    }
    static std::string tooLargeError(size_t maxBodyBytes) {
        return "the catalogue is larger than " + std::to_string(maxBodyBytes) + " bytes";
    }
    const std::string& error() const { return error_; }
    long status() const { return status_; }
    const std::vector<unsigned char>& body() const { return body_; }
    // The body moved out, for a caller that keeps it past the request.
    std::vector<unsigned char> takeBody() { return std::move(body_); }

    struct Impl;

private:
    HttpRequest();
    std::unique_ptr<Impl> impl_;
    bool done_ = false;
    std::string error_;
    long status_ = 0;
    std::vector<unsigned char> body_;
};

}  // namespace sky

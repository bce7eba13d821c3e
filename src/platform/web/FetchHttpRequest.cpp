// HttpRequest in the browser: the page's own fetch (emscripten_fetch), polled once a frame as
// libcurl's is on the desktop (platform/net/HttpRequest.cpp). The transfer moves on between
// frames, when the main loop has handed control back to the browser, so poll() never waits:
// waitInPoll cannot be honoured on the page's only thread. A site on another origin than the
// catalogue service needs the service to answer with Access-Control-Allow-Origin.
//
// The browser offers none of libcurl's limits but a total one, so they are kept here, at each
// poll as libcurl keeps them at each of its steps, and end in libcurl's own words. The page
// cannot tell a connection from the wait for the answer's headers: the connect limit is the
// time until the headers come, and the low-speed limit counts from then on.
#include "platform/net/HttpRequest.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstdint>
#include <cstring>

#include "platform/text/Printable.h"

namespace sky {

namespace {

// This emscripten's emscripten_fetch_close frees a fetch but lets its XMLHttpRequest run on
// (and write into the freed memory when it ends), so a transfer given up is stopped here
// first, with its handlers dropped so that nothing of it is heard again.
EM_JS(void, abortTransfer, (unsigned id), {
    var xhr = Fetch.xhrs[id - 1];
    if (!xhr) return;
    xhr.onload = xhr.onerror = xhr.ontimeout = xhr.onprogress = xhr.onreadystatechange = null;
    xhr.abort();
});

// Closing a fetch that has not reached its done state calls its error handler, which would
// close it again: by then no one is to be told.
void close(emscripten_fetch_t* f) {
    f->__attributes.onerror = nullptr;
    emscripten_fetch_close(f);
}

constexpr unsigned short kHeadersReceived = 2;  // XMLHttpRequest's readyState

}  // namespace

struct HttpRequest::Impl {
    emscripten_fetch_t* fetch = nullptr;
    HttpOptions limits;
    double started = 0;
    // The low-speed check, as libcurl's: the bytes of each second since the headers; a run of
    // slow seconds as long as the limit ends the transfer.
    double sampledAt = -1, slowSince = -1;
    uint64_t sampledBytes = 0;
    bool finished = false;
    std::string error;
    long status = 0;
    std::vector<unsigned char> body;

    static void onSuccess(emscripten_fetch_t* f) { static_cast<Impl*>(f->userData)->end(f); }
    static void onError(emscripten_fetch_t* f) { static_cast<Impl*>(f->userData)->end(f); }
    // Bytes come in as they will between frames: a body past the cap is stopped as soon as
    // the browser says so, before it fills the page's memory.
    static void onProgress(emscripten_fetch_t* f) {
        auto* self = static_cast<Impl*>(f->userData);
        if (f->totalBytes > self->limits.maxBodyBytes || received(f) > self->limits.maxBodyBytes)
            self->stop(HttpRequest::tooLargeError(self->limits.maxBodyBytes));
    }
    static uint64_t received(const emscripten_fetch_t* f) { return f->dataOffset + f->numBytes; }

    void end(emscripten_fetch_t* f) {
        finished = true;
        status = f->status;
        if (status >= 200 && status < 300 && f->numBytes <= limits.maxBodyBytes) {
            const auto* data = reinterpret_cast<const unsigned char*>(f->data);
            body.assign(data, data + f->numBytes);
        } else if (status >= 400) {
            const std::string_view reason(f->statusText, strnlen(f->statusText, sizeof f->statusText));
            error = HttpRequest::statusError(status, reason);
        } else if (f->numBytes > limits.maxBodyBytes) {
            error = HttpRequest::tooLargeError(limits.maxBodyBytes);
        } else {
            // The browser says no more than that a fetch failed (no host, refused, CORS).
            error = status == 0 ? "the request failed or was refused by the browser" : "HTTP status " + std::to_string(status);
        }
        close(f);
        fetch = nullptr;
    }

    // Ends the transfer in flight with `why`.
    void stop(std::string why) {
        finished = true;
        error = std::move(why);
        status = fetch->status;
        abortTransfer(fetch->id);
        close(fetch);
        fetch = nullptr;
    }

    void checkLimits() {
        const double now = emscripten_get_now();
        const auto ms = static_cast<long long>(now - started);
        const bool headers = fetch->readyState >= kHeadersReceived;
        if (!headers && ms >= limits.connectTimeoutSeconds * 1000) {
            stop("Connection timed out after " + std::to_string(ms) + " milliseconds");
        } else if (ms >= limits.totalTimeoutSeconds * 1000) {
            std::string of = fetch->totalBytes > 0 ? " out of " + std::to_string(fetch->totalBytes) : "";
            stop("Operation timed out after " + std::to_string(ms) + " milliseconds with " + std::to_string(received(fetch)) +
                 of + " bytes received");
        } else if (headers && sampledAt < 0) {
            sampledAt = now;
            sampledBytes = received(fetch);
        } else if (headers && now - sampledAt >= 1000) {
            const double perSecond = double(received(fetch) - sampledBytes) * 1000 / (now - sampledAt);
            if (perSecond >= double(limits.lowSpeedBytesPerSecond)) slowSince = -1;
            else if (slowSince < 0) slowSince = sampledAt;
            sampledAt = now;
            sampledBytes = received(fetch);
            if (slowSince >= 0 && now - slowSince >= double(limits.lowSpeedSeconds) * 1000)
                stop("Operation too slow. Less than " + std::to_string(limits.lowSpeedBytesPerSecond) +
                     " bytes/sec transferred the last " + std::to_string(limits.lowSpeedSeconds) + " seconds");
        }
    }

    ~Impl() {
        if (!fetch) return;
        abortTransfer(fetch->id);
        close(fetch);
    }
};

HttpRequest::HttpRequest() : impl_(std::make_unique<Impl>()) {}

HttpRequest::~HttpRequest() = default;

std::unique_ptr<HttpRequest> HttpRequest::get(const std::string& url, const HttpOptions& options) {
    std::unique_ptr<HttpRequest> r(new HttpRequest());
    Impl& i = *r->impl_;
    i.limits = options;
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        i.finished = true;
        i.error = "only http and https addresses are fetched: " + printable(url);
        return r;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    // Straight to the network: without REPLACE emscripten first looks the address up in a cache
    // of its own in IndexedDB, and marks the fetch done (404) while it does.
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
    // No timeout of the browser's: the limits are ours (checkLimits), and its own would end
    // in a failure that cannot say which limit was passed.
    attr.timeoutMSecs = 0;
    attr.userData = &i;
    attr.onsuccess = &Impl::onSuccess;
    attr.onerror = &Impl::onError;
    attr.onprogress = &Impl::onProgress;
    i.started = emscripten_get_now();
    emscripten_fetch_t* f = emscripten_fetch(&attr, url.c_str());
    // A fetch that fails at once has ended, and been closed, before it is handed back.
    if (!i.finished) i.fetch = f;
    if (!f && !i.finished) {
        i.finished = true;
        i.error = "the browser could not start a transfer";
    }
    return r;
}

bool HttpRequest::poll() {
    if (done_) return true;
    Impl& i = *impl_;
    if (!i.finished) i.checkLimits();
    if (!i.finished) return false;
    done_ = true;
    status_ = i.status;
    error_ = std::move(i.error);
    if (error_.empty()) body_ = std::move(i.body);
    return true;
}

}  // namespace sky

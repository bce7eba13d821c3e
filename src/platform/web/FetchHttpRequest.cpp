// HttpRequest in the browser: the page's own fetch (emscripten_fetch), polled once a frame as
// libcurl's is on the desktop (platform/net/HttpRequest.cpp). The transfer moves on between
// frames, when the main loop has handed control back to the browser, so poll() never waits:
// waitInPoll cannot be honoured on the page's only thread. A site on another origin than the
// catalogue service needs the service to answer with Access-Control-Allow-Origin.
#include "platform/net/HttpRequest.h"

#include <emscripten/fetch.h>

#include <cstring>

#include "platform/text/Printable.h"

namespace sky {

namespace {

// Closing a fetch that has not reached its done state calls its error handler, which would
// close it again: by then it has ended, and no one is to be told.
void closeEnded(emscripten_fetch_t* f) {
    f->__attributes.onerror = nullptr;
    emscripten_fetch_close(f);
}

}  // namespace

struct HttpRequest::Impl {
    emscripten_fetch_t* fetch = nullptr;
    size_t maxBody = 0;
    bool finished = false, tooLarge = false;
    std::string error;
    long status = 0;
    std::vector<unsigned char> body;

    // This emscripten frees a fetch on close but lets its XMLHttpRequest run on and write into
    // it, so a fetch is only ever closed once it has ended. One given up early is left to end
    // on its own and closes itself then.
    static Impl* owner(emscripten_fetch_t* f) {  // null: given up, and closed now
        if (!f->userData) closeEnded(f);
        return static_cast<Impl*>(f->userData);
    }
    static void onSuccess(emscripten_fetch_t* f) {
        if (Impl* self = owner(f)) self->end(f);
    }
    static void onError(emscripten_fetch_t* f) {
        if (Impl* self = owner(f)) self->end(f);
    }
    static void onProgress(emscripten_fetch_t* f) {
        Impl* self = owner(f);
        if (!self || (f->totalBytes <= self->maxBody && f->dataOffset + f->numBytes <= self->maxBody)) return;
        self->tooLarge = true;
        self->finished = true;
        self->error = "the catalogue is larger than " + std::to_string(self->maxBody) + " bytes";
        self->detach();
    }

    void end(emscripten_fetch_t* f) {
        finished = true;
        status = f->status;
        if (status >= 200 && status < 300 && f->numBytes <= maxBody) {
            const auto* data = reinterpret_cast<const unsigned char*>(f->data);
            body.assign(data, data + f->numBytes);
        } else if (status >= 400) {
            // The phrase is the server's text and goes into the log: escaped, and cut short.
            error = std::to_string(status);
            const std::string reason(f->statusText, strnlen(f->statusText, sizeof f->statusText));
            if (!reason.empty()) error.append(" ").append(printable(reason, HttpRequest::kReasonMaxBytes));
        } else if (f->numBytes > maxBody) {
            error = "the catalogue is larger than " + std::to_string(maxBody) + " bytes";
        } else {
            // The browser says no more than that a fetch failed (no host, refused, CORS, timeout).
            error = status == 0 ? "the request failed or was refused by the browser" : "HTTP status " + std::to_string(status);
        }
        closeEnded(f);
        fetch = nullptr;
    }
    void detach() {
        if (fetch) fetch->userData = nullptr;
        fetch = nullptr;
    }
    ~Impl() { detach(); }
};

HttpRequest::HttpRequest() : impl_(std::make_unique<Impl>()) {}

HttpRequest::~HttpRequest() = default;

std::unique_ptr<HttpRequest> HttpRequest::get(const std::string& url, const HttpOptions& options) {
    std::unique_ptr<HttpRequest> r(new HttpRequest());
    Impl& i = *r->impl_;
    i.maxBody = options.maxBodyBytes;
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        i.finished = true;
        i.error = "only http and https addresses are fetched: " + printable(url);
        return r;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // The browser has no connect or low-speed limits to set; the total limit bounds them all.
    attr.timeoutMSecs = static_cast<unsigned>(options.totalTimeoutSeconds * 1000);
    attr.userData = &i;
    attr.onsuccess = &Impl::onSuccess;
    attr.onerror = &Impl::onError;
    attr.onprogress = &Impl::onProgress;
    i.fetch = emscripten_fetch(&attr, url.c_str());
    return r;
}

bool HttpRequest::poll() {
    if (done_) return true;
    Impl& i = *impl_;
    if (!i.finished) return false;
    done_ = true;
    status_ = i.status;
    error_ = std::move(i.error);
    if (error_.empty()) body_ = std::move(i.body);
    return true;
}

}  // namespace sky

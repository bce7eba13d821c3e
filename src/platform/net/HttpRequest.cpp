#include "platform/net/HttpRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>


namespace sky {

namespace {

// What one poll takes in at most: a fast link (or a server on this machine) would otherwise
// hand a whole archive to one frame. A waiting poll takes everything.
constexpr size_t kReceiveBytesPerPoll = 512 * 1024;

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct HttpRequest::Impl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string reason;  // the reason phrase of the last status line
    size_t maxBody = 0;
    bool tooLarge = false;
    bool waitInPoll = false;
    size_t receivedThisPoll = 0;
    bool paused = false;
    HttpRequest* owner = nullptr;

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t n = size * count;
        auto& body = self->owner->body_;
        if (body.size() + n > self->maxBody) {
            self->tooLarge = true;
            return 0;  // libcurl ends the transfer with a write error
        }
        if (!self->waitInPoll && self->receivedThisPoll >= kReceiveBytesPerPoll) {
            self->paused = true;
            return CURL_WRITEFUNC_PAUSE;  // libcurl keeps these bytes for the next poll
        }
        if (body.empty()) {
            // Room for the whole body at once, as far as the server says and the cap allows,
            // so a large one is not copied again and again as it grows.
            curl_off_t length = -1;
            curl_easy_getinfo(self->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length > 0) body.reserve(std::min(size_t(length), self->maxBody));
        }
        body.insert(body.end(), data, data + n);
        self->receivedThisPoll += n;
        return n;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t n = size * count;
        std::string line(data, n);
        // "HTTP/1.1 404 Not Found\r\n": the phrase is what follows the code.
        if (line.rfind("HTTP/", 0) == 0) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
            size_t code = line.find(' ');
            size_t phrase = code == std::string::npos ? code : line.find(' ', code + 1);
            self->reason = phrase == std::string::npos ? "" : line.substr(phrase + 1);
        }
        return n;
    }

    ~Impl() {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }
};

HttpRequest::HttpRequest() : impl_(std::make_unique<Impl>()) {}

HttpRequest::~HttpRequest() = default;

std::unique_ptr<HttpRequest> HttpRequest::get(const std::string& url, const HttpOptions& options) {
    globalInit();
    std::unique_ptr<HttpRequest> r(new HttpRequest());
    Impl& i = *r->impl_;
    i.owner = r.get();
    i.maxBody = options.maxBodyBytes;
    i.waitInPoll = options.waitInPoll;
    i.easy = curl_easy_init();
    i.multi = curl_multi_init();
    if (!i.easy || !i.multi) {
        r->done_ = true;
        r->error_ = "libcurl could not start a transfer";
        return r;
    }
    CURL* e = i.easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, i.errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &i);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &i);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Only the web: a catalogue address is never a file, FTP or anything else libcurl knows.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
    curl_easy_setopt(e, CURLOPT_TIMEOUT, options.totalTimeoutSeconds);
    curl_multi_add_handle(i.multi, e);
    return r;
}

bool HttpRequest::poll() {
    if (done_) return true;
    Impl& i = *impl_;
    i.receivedThisPoll = 0;
    if (i.paused) {
        i.paused = false;
        curl_easy_pause(i.easy, CURLPAUSE_CONT);
    }
    int running = 0;
    curl_multi_perform(i.multi, &running);
    // libcurl's own timeouts end every transfer, so this wait is bounded by them.
    while (i.waitInPoll && running > 0) {
        curl_multi_poll(i.multi, nullptr, 0, 1000, nullptr);
        curl_multi_perform(i.multi, &running);
    }
    int queued = 0;
    while (CURLMsg* m = curl_multi_info_read(i.multi, &queued)) {
        if (m->msg != CURLMSG_DONE) continue;
        done_ = true;
        const CURLcode code = m->data.result;
        curl_easy_getinfo(i.easy, CURLINFO_RESPONSE_CODE, &status_);
        if (code != CURLE_OK) {
            error_ = i.tooLarge ? tooLargeError(i.maxBody)
                     : i.errorBuffer[0] ? i.errorBuffer
                                        : curl_easy_strerror(code);
            body_.clear();
        } else if (status_ >= 400) {
            error_ = statusError(status_, i.reason);
            body_.clear();
        }
    }
    return done_;
}

}  // namespace sky

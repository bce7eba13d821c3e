/*
 * Runs HTTP requests against a small local server and checks the body, the error text and how long
 * they take, then checks which addresses UrlOpener accepts. A typical test sets the server's
 * answer and mode, starts a transfer with get(), drives it with finish() and only then reads
 * error() and body(). A failed transfer is expected to leave an error text and an empty body. The
 * short limits in quick() make a stalled transfer end in about a second.
 */
#include "platform/net/HttpRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/UrlOpener.h"
#include "platform/log/Log.h"
#include "support/KeptLines.h"
#include "support/TestHttpServer.h"

namespace sky::test {
namespace {

// Polls as a frame loop would, never blocking in between.
void finish(HttpRequest& r) {
    // Gives up quietly after ten seconds, so a caller has to check isDone() or the result
    // afterwards.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!r.poll() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Fewer than one byte a second for one second counts as stalled.
HttpOptions quick() {
    HttpOptions o;
    o.connectTimeoutSeconds = 1;
    o.lowSpeedBytesPerSecond = 1;
    o.lowSpeedSeconds = 1;
    return o;
}

TEST(HttpRequest, TakesTheBodyAndSendsThePathAndQueryUnchanged) {
    TestHttpServer server;
    // The length is given because the body holds a zero byte, at which a plain literal would end:
    // 10 bytes, the zero, then 10 more.
    server.answer(200, std::string("PK\x03\x04 bytes\0with a nul", 21));
    auto r = HttpRequest::get(server.baseUrl() + "/a/b.ashx?Action=Get&id=skypop", quick());
    // get() must return with the transfer still open; polling is what completes it.
    EXPECT_FALSE(r->isDone());
    finish(*r);
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(std::string(r->body().begin(), r->body().end()), std::string("PK\x03\x04 bytes\0with a nul", 21));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], "GET /a/b.ashx?Action=Get&id=skypop HTTP/1.1");
}

struct Failure {
    const char* name;
    TestHttpServer::Mode mode;
    int status;
    const char* error;  // the start of the expected error text
};

class HttpFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(HttpFailure, FinishesWithTheErrorTextAndNoBody) {
    const Failure& f = GetParam();
    TestHttpServer server;
    // A body is sent even with the error statuses, to show that an error page is not handed on as
    // content.
    server.answer(f.status, std::string(4096, 'x'));
    server.setMode(f.mode);
    auto started = std::chrono::steady_clock::now();
    auto r = HttpRequest::get(server.baseUrl() + "/ads", quick());
    finish(*r);
    ASSERT_TRUE(r->isDone());
    EXPECT_FALSE(r->error().empty());
    // A search backwards from position 0 can match only at the start, so this is a starts-with
    // test.
    EXPECT_EQ(r->error().rfind(f.error, 0), 0u) << r->error();
    EXPECT_TRUE(r->body().empty());
    // Well under the ten seconds finish() allows, so the request must have ended by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpFailure,
    ::testing::Values(Failure{"NotFound", TestHttpServer::Mode::Answer, 404, "404 Not Found"},
                      Failure{"ServerError", TestHttpServer::Mode::Answer, 500, "500 Internal Server Error"},
                      Failure{"Reset", TestHttpServer::Mode::Reset, 200, ""},
                      Failure{"Truncated", TestHttpServer::Mode::Truncate, 200, ""},
                      Failure{"Stalled", TestHttpServer::Mode::Stall, 200, "Operation too slow"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HttpRequest, ConnectionFailuresAndRefusedSchemesFinishWithAnError) {
    // The first address fails on connecting and the other two on their scheme. All three must
    // report it through error() once polled, not by throwing from get().
    for (const char* url : {"http://127.0.0.1:1/ads", "file:///etc/passwd", "ftp://127.0.0.1/x"}) {
        auto r = HttpRequest::get(url, quick());
        finish(*r);
        EXPECT_TRUE(r->isDone());
        EXPECT_FALSE(r->error().empty()) << url;
        EXPECT_TRUE(r->body().empty());
    }
}

TEST(HttpRequest, ABodyPastTheCapEndsTheTransfer) {
    TestHttpServer server;
    server.answer(200, std::string(200000, 'x'));
    HttpOptions o = quick();
    o.maxBodyBytes = 1000;
    auto r = HttpRequest::get(server.baseUrl() + "/ads", o);
    finish(*r);
    EXPECT_EQ(r->error(), "the catalogue is larger than 1000 bytes");
    EXPECT_TRUE(r->body().empty());
}

TEST(HttpRequest, ATrickleEndsAtTheTotalTimeLimit) {
    TestHttpServer server;
    server.setMode(TestHttpServer::Mode::Trickle);
    HttpOptions o = quick();
    // Bytes that keep trickling in can stay above the low-speed limit, so only a limit on the
    // whole transfer is sure to end it.
    o.totalTimeoutSeconds = 1;
    auto r = HttpRequest::get(server.baseUrl() + "/slow", o);
    finish(*r);
    ASSERT_TRUE(r->isDone());
    EXPECT_NE(r->error().find("timed out"), std::string::npos) << r->error();
}

TEST(HttpRequest, AReasonPhraseIsEscapedAndCut) {
    TestHttpServer server;
    server.answer(503, "");
    server.setReason("\x1b]0;owned\x07" + std::string(5000, 'r'));
    auto r = HttpRequest::get(server.baseUrl() + "/", quick());
    finish(*r);
    // Each control byte becomes four characters, so the start takes 4 + 8 + 4 = 16 of the 128
    // allowed. That leaves 112 letters before the dots.
    EXPECT_EQ(r->error(), "503 \\x1b]0;owned\\x07" + std::string(128 - 16, 'r') + "...");
}

// Waiting in the poll: one poll sees the transfer to its end, however late the answer comes.
TEST(HttpRequest, AWaitingPollReturnsOnceTheTransferHasEnded) {
    TestHttpServer server;
    server.answer(200, "late");
    server.setMode(TestHttpServer::Mode::Slow);
    HttpOptions o = quick();
    o.waitInPoll = true;
    auto r = HttpRequest::get(server.baseUrl() + "/", o);
    // One call and no finish(): with waitInPoll set, poll() itself has to block until the answer
    // is in.
    EXPECT_TRUE(r->poll());
    EXPECT_EQ(std::string(r->body().begin(), r->body().end()), "late");
}

TEST(HttpRequest, DroppingARunningTransferDoesNotWait) {
    TestHttpServer server;
    server.setMode(TestHttpServer::Mode::Stall);
    auto r = HttpRequest::get(server.baseUrl() + "/ads", quick());
    // A few polls get the transfer under way; the stalled server keeps it from completing.
    for (int i = 0; i < 20; ++i) r->poll();
    auto started = std::chrono::steady_clock::now();
    r.reset();
    // Half a second is less than the one-second limits in quick(), so a destructor that waited for
    // a timeout would be noticed.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
}

TEST(UrlOpener, OnlyWebAddressesAreOpenedAndRecorded) {
    Log log;
    KeptLines kept(log);
    RecordingUrlOpener opener;
    // The scheme is matched without regard to case, and the address is recorded as it was given.
    for (const char* ok : {"https://example.com/app", "HTTP://example.com/x?y=1"}) EXPECT_TRUE(opener.open(ok, log)) << ok;
    // Besides other schemes, these cover a space, a missing host, a leading dash and a trailing
    // newline.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "market://details?id=x", "https://a b", "http://",
                            "-https://x", "https://x\n"})
        EXPECT_FALSE(opener.open(bad, log)) << bad;
    EXPECT_EQ(opener.opened(), (std::vector<std::string>{"https://example.com/app", "HTTP://example.com/x?y=1"}));
    // As many lines as refused addresses, so the two that open are expected to log nothing.
    EXPECT_EQ(kept.lines().size(), 7u);
}

}  // namespace
}  // namespace sky::test

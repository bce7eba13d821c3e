// The browser's HttpRequest on its own, for FetchHttpRequest.test.mjs: the page hands it its
// cases as one JSON array in Module.arguments, each
//   {"name", "url", "maxBodyBytes", "connect", "lowSpeed", "lowSpeedSeconds", "total", "dropAfterMs"}
// (the limits in bytes and seconds; dropAfterMs drops the request that long after its start).
// They run one after another, polled once a frame as the game polls; each ends with a line
// "fetch-result {name, error, status, body}" on the console, and the last with "fetch-probe done".
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/net/HttpRequest.h"

namespace {

nlohmann::json cases;
size_t next = 0;
std::unique_ptr<sky::HttpRequest> request;
double started = 0;

void say(const std::string& line) {
    std::puts(line.c_str());
    std::fflush(stdout);
}

void start(const nlohmann::json& c) {
    sky::HttpOptions o;
    o.maxBodyBytes = c.value("maxBodyBytes", o.maxBodyBytes);
    o.connectTimeoutSeconds = c.value("connect", o.connectTimeoutSeconds);
    o.lowSpeedBytesPerSecond = c.value("lowSpeed", o.lowSpeedBytesPerSecond);
    o.lowSpeedSeconds = c.value("lowSpeedSeconds", o.lowSpeedSeconds);
    o.totalTimeoutSeconds = c.value("total", o.totalTimeoutSeconds);
    started = emscripten_get_now();
    request = sky::HttpRequest::get(c.at("url").get<std::string>(), o);
}

void frame() {
    if (next == cases.size()) return;
    const nlohmann::json& c = cases[next];
    if (!request) start(c);
    const bool dropped = c.contains("dropAfterMs") && emscripten_get_now() - started >= c["dropAfterMs"].get<double>();
    if (!dropped && !request->poll()) return;
    nlohmann::json result{{"name", c["name"]}, {"dropped", dropped}};
    if (!dropped) {
        result["error"] = request->error();
        result["status"] = request->status();
        result["body"] = std::string(request->body().begin(), request->body().end());
    }
    request.reset();
    say("fetch-result " + result.dump());
    if (++next == cases.size()) say("fetch-probe done");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    cases = nlohmann::json::parse(argv[1]);
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}

// The engine log is written from any thread: the ad network's events and the main thread.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/Log.h"

namespace sky::test {
namespace {

TEST(LogTest, LinesFromManyThreadsArriveWholeAndOnceEach) {
    Log log;
    std::vector<std::string> sunk;  // the sink needs no lock of its own: sinks see one line at a time
    log.addSink([&](std::string_view line) { sunk.emplace_back(line); });
    constexpr int kThreads = 4, kLines = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i) log.write("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& w : writers) w.join();
    ASSERT_EQ(sunk.size(), size_t(kThreads * kLines));
    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i) expected.insert("thread " + std::to_string(t) + " line " + std::to_string(i));
    EXPECT_EQ(std::set<std::string>(sunk.begin(), sunk.end()), expected);
}

}  // namespace
}  // namespace sky::test

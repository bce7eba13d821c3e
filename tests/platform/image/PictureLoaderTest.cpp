// Pictures made on the loader's thread never hold up the one that asks for them.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "platform/image/PictureLoader.h"

namespace sky::test {
namespace {

using namespace std::chrono_literals;

Picture sized(int w) { return Picture{w, 1, std::vector<uint8_t>(size_t(w) * 4)}; }

bool finishesSoon(PictureLoader::Job& job) {
    for (int i = 0; i < 1000 && !job.poll(); ++i) std::this_thread::sleep_for(5ms);
    return job.poll();
}

TEST(PictureLoader, OnItsThreadAPollNeverWaitsAndErrorsComeBack) {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    PictureLoader loader(PictureLoader::Pace::OnWorker);
    auto slow = loader.start([opened] {
        // Bounded, so a poll that waited for it fails the test rather than hanging it.
        if (opened.wait_for(10s) != std::future_status::ready) throw std::runtime_error("never let through");
        return sized(3);
    });
    auto broken = loader.start([]() -> Picture { throw std::runtime_error("not a PNG or JPEG image"); });
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_FALSE(slow->poll());
        EXPECT_FALSE(broken->poll()) << "one picture at a time, in turn";
    }
    gate.set_value();
    ASSERT_TRUE(finishesSoon(*slow));
    EXPECT_EQ(slow->take().width, 3);
    ASSERT_TRUE(finishesSoon(*broken));
    EXPECT_THROW(broken->take(), std::runtime_error);
}

TEST(PictureLoader, WherePollsWaitTheWorkRunsInTheFirstPoll) {
    PictureLoader loader(PictureLoader::Pace::AtPoll);
    int runs = 0;
    auto job = loader.start([&] {
        ++runs;
        return sized(2);
    });
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(job->poll());
    EXPECT_TRUE(job->poll());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(job->take().width, 2);
}

TEST(PictureLoader, AtTheEndThePictureUnderWayFinishesAndTheWaitingOnesFail) {
    std::promise<void> gate, started;
    std::shared_future<void> opened = gate.get_future().share();
    std::shared_ptr<PictureLoader::Job> running, waiting;
    std::thread later;
    {
        PictureLoader loader(PictureLoader::Pace::OnWorker);
        running = loader.start([&] {
            started.set_value();
            opened.wait();
            return sized(1);
        });
        waiting = loader.start([] { return sized(9); });
        started.get_future().wait();
        // Let through only once the loader has begun to stop.
        later = std::thread([&] {
            std::this_thread::sleep_for(20ms);
            gate.set_value();
        });
    }
    later.join();
    ASSERT_TRUE(running->poll());
    EXPECT_EQ(running->take().width, 1);
    ASSERT_TRUE(waiting->poll()) << "a job nobody runs does not stay under way";
    EXPECT_THROW(waiting->take(), std::runtime_error);
}

}  // namespace
}  // namespace sky::test

// Pictures made on the loader's thread, or by the page between frames, never hold up the frame
// that asks for them; the page's decoder is handed nothing past the caps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "platform/image/PictureLoader.h"
#include "support/PictureBytes.h"

namespace sky::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Stands in for a backend: the picture is the size the header claims.
class SizeDecoder : public ImageDecoder {
protected:
    Picture decodeMeasured(std::span<const uint8_t>, const PictureHeader& h) const override {
        // Four bytes a pixel. The cast to size_t comes first so that the product is not worked out
        // in 32 bits.
        return Picture{int(h.width), int(h.height), std::vector<uint8_t>(size_t(h.width) * h.height * 4)};
    }
};
// Steps carry a pointer to this decoder and may use it on another thread, so it has to outlive
// every loader; at namespace scope it does.
const SizeDecoder kDecoder;

// A picture `width` pixels wide, after `before` (run as the file is read).
PictureLoader::Steps steps(uint32_t width, std::function<void()> before = {}) {
    // Captures by value, because the lambda runs after steps() has returned, possibly on the
    // loader's thread.
    return {[width, before] {
                if (before) before();
                return bytesOf(pngHeaderOnly(width, 1));
            },
            &kDecoder, [](Picture p) { return p; }};
}

// Waits up to 1000 x 5 ms = 5 s. The last poll gives the answer, which relies on a finished job
// still polling true.
bool finishesSoon(PictureLoader::Job& job) {
    for (int i = 0; i < 1000 && !job.poll(); ++i) std::this_thread::sleep_for(5ms);
    return job.poll();
}

TEST(PictureLoader, OnItsThreadAPollNeverWaitsAndErrorsComeBack) {
    std::promise<void> gate;
    // A shared future can be copied, as std::function requires of the lambda that captures it.
    std::shared_future<void> opened = gate.get_future().share();
    PictureLoader loader(PictureLoader::Pace::OnWorker);
    auto slow = loader.start(steps(3, [opened] {
        // Bounded, so a poll that waited for it fails the test rather than hanging it.
        if (opened.wait_for(10s) != std::future_status::ready) throw std::runtime_error("never let through");
    }));
    auto broken = loader.start(steps(3, [] { throw std::runtime_error("can't be read"); }));
    // slow is held at the gate and broken is queued behind it, so neither can finish, even though
    // broken would fail at once if it ran.
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_FALSE(slow->poll());
        EXPECT_FALSE(broken->poll()) << "one picture at a time, in turn";
    }
    gate.set_value();
    ASSERT_TRUE(finishesSoon(*slow));
    EXPECT_EQ(slow->take().width, 3);
    ASSERT_TRUE(finishesSoon(*broken));
    // The error from the loader's thread is kept and thrown here; poll() only reports that the job
    // is over.
    EXPECT_THROW(broken->take(), std::runtime_error);
}

TEST(PictureLoader, WherePollsWaitTheWorkRunsInTheFirstPoll) {
    PictureLoader loader(PictureLoader::Pace::AtPoll);
    int reads = 0;
    auto job = loader.start(steps(2, [&] { ++reads; }));
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(job->poll());
    EXPECT_TRUE(job->poll());
    // Still one read after two polls: the first did the work and the second only found it done.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(job->take().width, 2);
}

TEST(PictureLoader, AtTheEndThePictureUnderWayFinishesAndTheWaitingOnesFail) {
    std::promise<void> gate, started;
    std::shared_future<void> opened = gate.get_future().share();
    // Declared outside the loader's scope so that both jobs can be asked for their results after
    // it is gone.
    std::shared_ptr<PictureLoader::Job> running, waiting;
    std::thread later;
    {
        PictureLoader loader(PictureLoader::Pace::OnWorker);
        running = loader.start(steps(1, [&] {
            started.set_value();
            opened.wait();
        }));
        waiting = loader.start(steps(9));
        // Makes sure the first job is already running when the loader is destroyed; otherwise it
        // could be failed as a waiting one.
        started.get_future().wait();
        // Let through only once the loader has begun to stop.
        later = std::thread([&] {
            // The loader's destructor waits for the running job, so the gate has to be opened from
            // another thread, and late enough that stopping has begun.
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

TEST(PictureLoader, ThePageDecodesBetweenFramesOnlyWhatPassedTheCaps) {
    struct Asked {
        size_t bytes;
        PictureLoader::Decoded done;
    };
    std::vector<Asked> asked;
    PictureLoader loader(PictureLoader::Pace::InPage,
                         [&](std::vector<uint8_t> bytes, PictureLoader::Decoded done) {
                             // Keeps each request instead of answering it, so the test decides
                             // when the page replies and in what order.
                             asked.push_back({bytes.size(), std::move(done)});
                         });
    PictureLoader::Steps halved = steps(8);
    halved.finish = [](Picture p) { return Picture{p.width / 2, p.height, {}}; };
    auto shown = loader.start(halved);
    auto refused = loader.start(steps(8));
    auto dropped = loader.start(steps(8));
    auto tooWide = loader.start(steps(kMaxPictureLongSide + 1));
    for (auto* job : {&shown, &refused, &dropped}) EXPECT_FALSE((*job)->poll());
    ASSERT_TRUE(tooWide->poll()) << "refused from its header, never handed to the page";
    EXPECT_THROW(tooWide->take(), DecodeError);
    // Four jobs were started but three requests arrived; the picture over the cap is the one left
    // out.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_FALSE(shown->poll()) << "a frame before the page answers";

    // Between frames:
    asked[0].done(Picture{8, 1, {}}, "");
    asked[1].done(std::nullopt, "the browser can't decode it");
    // The job is let go before its answer comes, so the reply below must find nobody waiting and
    // still do no harm.
    dropped.reset();
    asked[2].done(Picture{8, 1, {}}, "");  // nobody waits for it now

    ASSERT_TRUE(shown->poll());
    // The page answered with a width of 8 and the job's finish step halved it to 4, so that step
    // runs on the page's pictures too.
    EXPECT_EQ(shown->take().width, 4) << "made into what the view asked for";
    ASSERT_TRUE(refused->poll());
    try {
        refused->take();
        ADD_FAILURE() << "taken";
    } catch (const DecodeError& e) {
        EXPECT_THAT(e.what(), HasSubstr("the browser can't decode it"));
    }
}

}  // namespace
}  // namespace sky::test

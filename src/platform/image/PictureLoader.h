#pragma once
// Pictures read and decoded off the frame. A catalogue's picture takes tens of milliseconds to
// read and decode at the caps on this machine, several times that on a phone: in a window
// that work runs on a thread of the loader's own, and the frame only asks whether it is done.
// A headless run does the work where the frame first asks, so a picture arrives at the same
// frame every time; so does the browser, which has no threads to give it (the caps bound it).
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/image/ImageDecoder.h"

namespace sky {

class PictureLoader {
public:
    enum class Pace {
        AtPoll,    // the work runs inside the first poll: headless runs, tests, the browser
        OnWorker,  // the work runs on the loader's thread; a poll never waits
    };
    // Reads and decodes; throws std::exception with the reason when there is no picture.
    using Work = std::function<Picture()>;

    class Job {
    public:
        // True once the work has finished, with a picture or an error.
        bool poll();
        // The picture, or the work's error thrown again. Only after poll() said true.
        Picture take();

    private:
        friend class PictureLoader;
        void run();
        Work work_;
        bool atPoll_ = false;
        std::atomic<bool> done_{false};
        std::optional<Picture> picture_;
        std::exception_ptr error_;
    };

    explicit PictureLoader(Pace pace = Pace::AtPoll) : pace_(pace) {}
    // Waits for the picture being made, if any; the ones still waiting finish with an error.
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    Pace pace() const { return pace_; }
    std::shared_ptr<Job> start(Work work);

private:
    void workerLoop();
    const Pace pace_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> waiting_;
    bool stopping_ = false;
    std::thread worker_;  // started with the first job
};

}  // namespace sky

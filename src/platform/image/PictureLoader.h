#pragma once
// Pictures read and decoded off the frame. A catalogue's picture takes tens of milliseconds to
// read and decode at the caps on this machine, several times that on a phone. In a window that
// work runs on a thread of the loader's own; in the browser, which has no threads to give it,
// the page's own decoder does it between frames; either way the frame only asks whether it
// is done. A headless run does the work where the frame first asks, so a picture arrives at the
// same frame every time.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/ImageDecoder.h"

namespace sky {

class PictureLoader {
public:
    enum class Pace {
        AtPoll,    // all of it inside the first poll: headless runs, tests
        OnWorker,  // on the loader's thread; a poll never waits
        InPage,    // read and measured at the first poll, decoded by the page between frames
    };
    // What a picture takes. Each step throws std::exception with the reason.
    struct Steps {
        std::function<std::vector<uint8_t>()> read;  // the file's bytes
        const ImageDecoder* decoder = nullptr;       // outlives the loader
        std::function<Picture(Picture)> finish;      // what is made of the decoded picture
    };
    // The page's decoder: decodes bytes already within the caps and later, between frames, calls
    // back with the picture, or with nothing and the reason.
    using Decoded = std::function<void(std::optional<Picture>, const std::string& reason)>;
    using PageDecode = std::function<void(std::vector<uint8_t> bytes, Decoded done)>;

    class Job : public std::enable_shared_from_this<Job> {
    public:
        // True once the picture is made, or has failed.
        bool poll();
        // The picture, or the error of the step that failed thrown again. Only after poll() said true.
        Picture take();

    private:
        friend class PictureLoader;
        void run();  // every step, here and now
        void fail(std::exception_ptr error);
        void succeed(Picture picture);
        Steps steps_;
        Pace pace_ = Pace::AtPoll;
        PageDecode pageDecode_;
        bool handedToPage_ = false;
        std::optional<Picture> fromPage_;  // what the page decoded, not yet finished
        std::string pageReason_;
        bool pageAnswered_ = false;
        std::atomic<bool> done_{false};
        std::optional<Picture> picture_;
        std::exception_ptr error_;
    };

    explicit PictureLoader(Pace pace = Pace::AtPoll, PageDecode pageDecode = {});
    // Waits for the picture being made on the thread, if any; the ones still waiting fail.
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    std::shared_ptr<Job> start(Steps steps);

private:
    void workerLoop();
    Pace pace_;
    PageDecode pageDecode_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> waiting_;
    bool stopping_ = false;
    std::thread worker_;  // started with the first job
};

}  // namespace sky

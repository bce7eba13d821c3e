/*
 * Carries a picture through read, decode and finish, on one of three paths fixed when its job
 * starts. A worker job is queued and run by a single thread, an at-poll job runs inside the first
 * poll, and an in-page job is split over several polls around the page's answer. All paths end in
 * succeed or fail, which set the done flag that poll reports and take relies on.
 */
#include "platform/image/PictureLoader.h"

#include <stdexcept>

#include "platform/Threads.h"

namespace sky {

void PictureLoader::Job::succeed(Picture picture) {
    picture_ = std::move(picture);
    steps_ = {};  // what the steps hold (the file's name, the decoder) goes with them
    // Stored last with release order: a poll that reads true with acquire also sees the picture or
    // error the worker wrote before it.
    done_.store(true, std::memory_order_release);
}

void PictureLoader::Job::fail(std::exception_ptr error) {
    error_ = std::move(error);
    steps_ = {};
    done_.store(true, std::memory_order_release);
}

// Catches everything, since an exception leaving the worker thread would terminate the program;
// take() rethrows it to the caller instead.
void PictureLoader::Job::run() {
    try {
        const std::vector<uint8_t> bytes = steps_.read();
        succeed(steps_.finish(steps_.decoder->decode(bytes)));
    } catch (...) {
        fail(std::current_exception());
    }
}

bool PictureLoader::Job::poll() {
    if (done_.load(std::memory_order_acquire)) return true;
    if (pace_ == Pace::AtPoll) {
        run();
    } else if (pace_ == Pace::InPage && !handedToPage_) {
        handedToPage_ = true;
        try {
            std::vector<uint8_t> bytes = steps_.read();
            ImageDecoder::measure(bytes);  // the page's decoder is handed nothing past the caps
            // The page answers between frames, on this same thread; a job dropped by then is
            // not answered.
            pageDecode_(std::move(bytes), [weak = weak_from_this()](std::optional<Picture> picture, const std::string& reason) {
                const std::shared_ptr<Job> job = weak.lock();
                if (!job) return;
                job->fromPage_ = std::move(picture);
                job->pageReason_ = reason;
                job->pageAnswered_ = true;
            });
        } catch (...) {
            fail(std::current_exception());
        }
    } else if (pace_ == Pace::InPage && pageAnswered_) {
        try {
            // An empty answer becomes an exception here, so it reaches take() like a failed read.
            if (!fromPage_) throw DecodeError(pageReason_);
            succeed(steps_.finish(std::move(*fromPage_)));
        } catch (...) {
            fail(std::current_exception());
        }
    }
    return done_.load(std::memory_order_acquire);
}

Picture PictureLoader::Job::take() {
    if (!poll()) throw std::logic_error("the picture is still being made");
    if (error_) std::rethrow_exception(error_);
    Picture p = std::move(*picture_);
    picture_.reset();
    return p;
}

PictureLoader::PictureLoader(Pace pace, PageDecode pageDecode) : pace_(pace), pageDecode_(std::move(pageDecode)) {
    if (pace_ == Pace::OnWorker && !kOwnThreads) pace_ = Pace::AtPoll;
    if (pace_ == Pace::InPage && !pageDecode_) pace_ = Pace::AtPoll;
}

std::shared_ptr<PictureLoader::Job> PictureLoader::start(Steps steps) {
    auto job = std::make_shared<Job>();
    job->steps_ = std::move(steps);
    job->pace_ = pace_;
    job->pageDecode_ = pageDecode_;
    // Only worker jobs are queued, and the queue shares ownership: one dropped by its caller still
    // runs, while on the other paces nothing happens without a poll.
    if (pace_ != Pace::OnWorker) return job;
    std::lock_guard lock(mutex_);
    waiting_.push_back(job);
    if (!worker_.joinable()) worker_ = std::thread([this] { workerLoop(); });
    wake_.notify_one();
    return job;
}

void PictureLoader::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        // Tested before the queue, so stopping leaves waiting jobs unrun for the destructor to
        // fail.
        if (stopping_) return;
        std::shared_ptr<Job> job = std::move(waiting_.front());
        waiting_.pop_front();
        // Unlocked while the job runs, so start() and the destructor need not wait for a decode to
        // get the mutex.
        lock.unlock();
        job->run();
        job.reset();
        lock.lock();
    }
}

PictureLoader::~PictureLoader() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
    }
    // After the join no worker touches the queue, so the loop below reads it without the lock.
    if (worker_.joinable()) worker_.join();
    // A job nobody will run must not read as under way for ever.
    for (const std::shared_ptr<Job>& job : waiting_)
        job->fail(std::make_exception_ptr(std::runtime_error("the game stopped before the picture was made")));
}

}  // namespace sky

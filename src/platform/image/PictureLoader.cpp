#include "platform/image/PictureLoader.h"

#include <stdexcept>

#include "platform/Threads.h"

namespace sky {

void PictureLoader::Job::run() {
    try {
        picture_ = work_();
    } catch (...) {
        error_ = std::current_exception();
    }
    work_ = {};  // what the work holds (the file's name, the decoder) goes with it
    done_.store(true, std::memory_order_release);
}

bool PictureLoader::Job::poll() {
    if (atPoll_ && !done_.load(std::memory_order_relaxed)) run();
    return done_.load(std::memory_order_acquire);
}

Picture PictureLoader::Job::take() {
    if (!poll()) throw std::logic_error("the picture is still being made");
    if (error_) std::rethrow_exception(error_);
    Picture p = std::move(*picture_);
    picture_.reset();
    return p;
}

std::shared_ptr<PictureLoader::Job> PictureLoader::start(Work work) {
    auto job = std::make_shared<Job>();
    job->work_ = std::move(work);
    if (pace_ == Pace::AtPoll || !kOwnThreads) {
        job->atPoll_ = true;
        return job;
    }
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
        if (stopping_) return;
        std::shared_ptr<Job> job = std::move(waiting_.front());
        waiting_.pop_front();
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
    if (worker_.joinable()) worker_.join();
    // A job nobody will run must not read as under way for ever.
    for (const std::shared_ptr<Job>& job : waiting_) {
        job->work_ = [] () -> Picture { throw std::runtime_error("the game stopped before the picture was made"); };
        job->run();
    }
}

}  // namespace sky

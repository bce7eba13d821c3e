#pragma once
// Step-wise routines as C++20 coroutines:
//
//   Routine FadeOut() { for (...) { ...; co_await nextFrame(); } }
//   engine().startRoutine(*this, FadeOut());
//
// A routine runs its first step at once, in the frame that starts it, and is resumed once
// per frame afterwards. It ends with its object.
#include <exception>
#include <utility>

// The browser's C++ library (libc++ 13) has coroutines only under std::experimental; the
// compiler is the same, so only the names' home differs.
#if __has_include(<coroutine>)
#include <coroutine>
namespace sky::coro { using std::coroutine_handle, std::suspend_always, std::suspend_never; }
#else
#include <experimental/coroutine>
namespace sky::coro {
using std::experimental::coroutine_handle, std::experimental::suspend_always, std::experimental::suspend_never;
}
#endif

namespace sky {

class Routine {
public:
    struct promise_type {
        double wakeAt = 0;  // game time before which the routine stays asleep
        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_never initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

// A zero-second wait: resumes on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle) const noexcept {}
    void await_resume() const noexcept {}
};
inline NextFrame nextFrame() { return {}; }

// Sleeps until game time reaches `until` (time stands still at time scale 0).
struct WaitUntil {
    double until;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wakeAt = until; }
    void await_resume() const noexcept {}
};

}  // namespace sky

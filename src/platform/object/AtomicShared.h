#pragma once
// A shared_ptr that threads swap without a lock: std::atomic<std::shared_ptr<T>> where the C++
// library has it, else the same few members over the free atomic functions on shared_ptr (the
// browser's libc++ 13 has only those).
#include <atomic>
#include <memory>

namespace sky {

#if defined(__cpp_lib_atomic_shared_ptr)
template <class T> using AtomicShared = std::atomic<std::shared_ptr<T>>;
#else
template <class T> class AtomicShared {
public:
    explicit AtomicShared(std::shared_ptr<T> p) : p_(std::move(p)) {}
    AtomicShared(const AtomicShared&) = delete;
    AtomicShared& operator=(const AtomicShared&) = delete;

    std::shared_ptr<T> load() const { return std::atomic_load(&p_); }
    void store(std::shared_ptr<T> p) { std::atomic_store(&p_, std::move(p)); }
    bool compare_exchange_weak(std::shared_ptr<T>& expected, std::shared_ptr<T> desired) {
        return std::atomic_compare_exchange_weak(&p_, &expected, std::move(desired));
    }

private:
    std::shared_ptr<T> p_;
};
#endif

}  // namespace sky

#include "batch_thread.h"

#include <utility>

batch_thread::batch_thread(batch run)
    : worker_([this, run = std::move(run)] {
          outcome_ = run([this](const batch_progress& p) { return told(p); });
          finished_.store(true, std::memory_order_release);
      }) {}

batch_thread::~batch_thread() = default;

void batch_thread::stop() {
    stop_.store(true, std::memory_order_relaxed);
}

bool batch_thread::stop_asked() const {
    return stop_.load(std::memory_order_relaxed);
}

std::optional<batch_progress> batch_thread::latest() {
    const std::lock_guard<std::mutex> lock(latest_mutex_);
    return std::exchange(latest_, std::nullopt);
}

bool batch_thread::finished() const {
    return finished_.load(std::memory_order_acquire);
}

const message& batch_thread::outcome() const {
    return outcome_;
}

bool batch_thread::told(const batch_progress& p) {
    {
        const std::lock_guard<std::mutex> lock(latest_mutex_);
        latest_ = p;
    }
    return !stop_asked();
}

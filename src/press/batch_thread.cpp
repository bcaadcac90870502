/*
 * Runs the batch on a worker and passes its state across threads. The worker replaces latest_
 * under a lock and reads the stop flag at each progress call; at the end it stores outcome_ and
 * then sets finished_.
 */
#include "batch_thread.h"

#include <utility>

batch_thread::batch_thread(batch run)
    : worker_([this, run = std::move(run)] {
          // outcome_ is written before the release store, so whoever sees finished() true can read
          // it without a lock.
          outcome_ = run([this](const batch_progress& p) { return told(p); });
          {
              const std::lock_guard<std::mutex> lock(finished_mutex_);
              // Set under the mutex, or a waiter between its check and its sleep could miss the
              // notification.
              finished_.store(true, std::memory_order_release);
          }
          finished_changed_.notify_all();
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

bool batch_thread::wait(std::chrono::milliseconds most) {
    std::unique_lock<std::mutex> lock(finished_mutex_);
    return finished_changed_.wait_for(lock, most, [this] { return finished(); });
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

// One batch on a thread of its own, and all that crosses between it and the thread that started
// it: a request to stop, the latest progress, and the outcome.
#pragma once

#include "generate_action.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class batch_thread {
  public:
    // What the batch is: the press's whole work, given the batch's progress callback.
    using batch = std::function<message(const progress_callback&)>;

    // Starts the batch at once.
    explicit batch_thread(batch run);
    // Waits for the batch to end: a stop takes effect between pieces, and the complete files are
    // made safe first, so that nothing is cut off mid-write.
    ~batch_thread();
    batch_thread(const batch_thread&) = delete;
    batch_thread& operator=(const batch_thread&) = delete;

    // Asks the batch to stop, as Cancel does; the callback answers "stop" from then on.
    void stop();
    bool stop_asked() const;

    // The progress the batch told last, once, if it told any since the last call: the latest one
    // wins, and none waits behind another.
    std::optional<batch_progress> latest();

    bool finished() const;
    // Waits until the batch has finished or `most` has passed, whichever comes first, so that a
    // caller that looks now and then still hears the end at once; returns finished().
    bool wait(std::chrono::milliseconds most);
    // What the batch ended in; only once finished.
    const message& outcome() const;

  private:
    bool told(const batch_progress& p);

    std::atomic<bool> stop_{false}, finished_{false};
    std::mutex finished_mutex_;
    std::condition_variable finished_changed_;
    std::mutex latest_mutex_;
    std::optional<batch_progress> latest_;
    message outcome_{message_kind::error, "Error", ""};
    std::jthread worker_; // last, so that it starts once all the rest is there
};

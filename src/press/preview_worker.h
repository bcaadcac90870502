// The preview's looks at the folder on a thread of their own, so that a disk that does not answer,
// as a network share that hangs or a device busy with a batch, never holds up the window.
#pragma once

#include "generate_action.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class preview_worker {
  public:
    preview_worker();
    ~preview_worker();
    preview_worker(const preview_worker&) = delete;
    preview_worker& operator=(const preview_worker&) = delete;

    // Asks for the preview of the form as it stands now; a form asked for later replaces one not
    // yet looked at.
    void ask(const form_texts& form);

    // The preview of the latest form looked at, once, when a new one is ready.
    std::optional<std::string> answer();

  private:
    void serve(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any asked_;
    std::optional<form_texts> question_;
    std::optional<std::string> answer_;
    std::jthread worker_; // last, so that it starts once the rest is there
};

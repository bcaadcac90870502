// What a batch did, followed through its progress, as facts and as the words below a message.
#pragma once

#include "generate_action.h"

#include <chrono>

class batch_summary {
  public:
    void note(const batch_progress& p);
    void seed(std::uint64_t drawn_from) { facts_.seed = drawn_from; }
    batch_facts facts() const;
    // The amount written, the time it took and the speed, and the first and last files; nothing
    // when no file was complete.
    std::string text() const;

  private:
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    batch_facts facts_;
};

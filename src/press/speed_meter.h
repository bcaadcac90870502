// The speed of a batch over the last few seconds, as a file transfer shows it, and the time left
// at that speed.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

class speed_meter {
  public:
    using clock = std::chrono::steady_clock;

    // Notes how much was written by now.
    void note(clock::time_point now, std::int64_t written);

    // Bytes a second over the last five seconds, once two seconds have been measured.
    std::optional<double> speed() const;

    // How long the bytes left take at that speed; nothing while it is not known.
    std::optional<clock::duration> time_left(std::int64_t bytes_left) const;

  private:
    // Bytes written at recent notes, oldest first.
    std::deque<std::pair<clock::time_point, std::int64_t>> samples_;
};

// A batch told as a file transfer tells it: what is done of the whole, how fast it goes, how long
// it will take, and the file being written.
#pragma once

#include "generator.h"

#include <QString>
#include <chrono>
#include <deque>
#include <optional>

// Steps of the progress bar.
inline constexpr int bar_steps = 1000;

// How far the bar goes: whole files plus the share of the current one, or bytes where the
// batch's size is known.
int bar_value(const batch_progress& p);

class transfer_text {
  public:
    using clock = std::chrono::steady_clock;

    // Notes how much was written by now, for the speed.
    void note(clock::time_point now, std::int64_t written);

    // Four lines: files done, megabytes written, the speed and the time left, and the file being
    // written; or what a stopping or finishing batch is doing.
    QString text(const batch_progress& p, bool stopping) const;

  private:
    // Bytes a second over the recent past, once it is long enough to tell.
    std::optional<double> speed() const;

    // Bytes written at recent updates, oldest first.
    std::deque<std::pair<clock::time_point, std::int64_t>> samples_;
};

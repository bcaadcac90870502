// A batch told as a file transfer tells it: what is done of the whole, how fast it goes, how long
// it will take, and the file being written.
#pragma once

#include "generator.h"
#include "speed_meter.h"

#include <QString>

// Steps of the progress bar: a screen reader hears each change of its value, and a hundred are as
// many as it can follow, and as fine as a bar shows.
inline constexpr int bar_steps = 100;

// How far the bar goes: whole files plus the share of the current one, or bytes where the
// batch's size is known.
int bar_value(const batch_progress& p);

class transfer_text {
  public:
    using clock = speed_meter::clock;

    // Notes how much was written by now, for the speed.
    void note(clock::time_point now, std::int64_t written) { meter_.note(now, written); }

    // Four lines: files done, megabytes written, the speed and the time left, and the file being
    // written; or what a stopping or finishing batch is doing.
    QString text(const batch_progress& p, bool stopping) const;

  private:
    speed_meter meter_;
};

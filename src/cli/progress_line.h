// A batch's progress as one line of a terminal or a log: files and megabytes done of the whole,
// the speed, the time left and the file being written.
#pragma once

#include "generator.h"
#include "speed_meter.h"

#include <string>

class progress_line {
  public:
    // On a terminal the line is drawn over itself and fits in columns; in a log each update is a
    // line of its own.
    progress_line(bool redraw, int columns) : redraw_(redraw), columns_(columns) {}

    // What to write now for the batch as it stands, paced by time: nothing between updates.
    std::string update(const batch_progress& p, bool stopping);

    // What takes the line away at the end, on a terminal.
    std::string clear() const;

  private:
    std::string text(const batch_progress& p, bool stopping) const;

    bool redraw_;
    int columns_;
    speed_meter meter_;
    speed_meter::clock::time_point shown_{};
    bool drawn_ = false, stopping_shown_ = false, finishing_shown_ = false;
};

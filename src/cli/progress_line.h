// A batch's progress as one line of a terminal or a log: files and megabytes done of the whole,
// the speed, the time left and the file being written.
#pragma once

#include "generator.h"
#include "speed_meter.h"

#include <string>

class progress_line {
  public:
    // On a terminal the line is drawn over itself, cleared with the sequence that clears the
    // rest of a line where the terminal takes it and with blanks where not, and its names are
    // quoted; in a log each update is a line of its own.
    progress_line(bool redraw, bool erase) : redraw_(redraw), erase_(erase) {}

    // What to write now for the batch as it stands, paced by time: nothing between updates. A
    // line on a terminal fits in its columns as they are now, so that a resize is followed at
    // the next update.
    std::string update(const batch_progress& p, bool stopping, int columns);

    // What takes the line away at the end, on a terminal.
    std::string clear() const;

  private:
    std::string text(const batch_progress& p, bool stopping, std::size_t columns) const;

    bool redraw_, erase_;
    std::size_t drawn_width_ = 0; // of the line on the terminal now, for blanks to clear it
    speed_meter meter_;
    speed_meter::clock::time_point shown_{};
    bool drawn_ = false, stopping_shown_ = false, finishing_shown_ = false;
};

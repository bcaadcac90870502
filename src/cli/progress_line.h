// A batch's progress as one line of a terminal or a log: files and megabytes done of the whole,
// the speed, the time left and the file being written.
#pragma once

#include "generator.h"
#include "speed_meter.h"

#include <string>

class progress_line {
  public:
    // On a terminal the line is drawn over itself, its names quoted, and the cursor rests at its
    // start; with erase, each drawing first clears the row, and without, blanks clear what a
    // longer line left. A terminal narrowed under the line may wrap it onto several rows, but
    // keeps the cursor at the first, so that the next drawing clears the rows below it too. In a
    // log each update is a line of its own.
    progress_line(bool redraw, bool erase) : redraw_(redraw), erase_(erase) {}

    // What to write now for the batch as it stands, paced by time: nothing between updates, but
    // at once when the terminal's width has changed. A line on a terminal fits in its columns
    // as they are now.
    std::string update(const batch_progress& p, bool stopping, int columns);

    // What takes the line away, on a terminal of columns now: at the end, or before other
    // words, after which the next update draws it anew.
    std::string clear(int columns);

  private:
    std::string text(const batch_progress& p, bool stopping, std::size_t columns) const;
    std::string erased(int columns) const;

    bool redraw_, erase_;
    std::size_t drawn_width_ = 0; // of the line on the terminal now, for blanks to clear it
    int drawn_columns_ = 0;       // the terminal's width when it was drawn
    speed_meter meter_;
    speed_meter::clock::time_point shown_{};
    bool drawn_ = false, stopping_shown_ = false, finishing_shown_ = false;
};

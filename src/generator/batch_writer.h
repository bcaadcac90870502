// A batch written file by file: each drawn and named from the plan, handed to the batch's files,
// and told to the progress callback.
#pragma once

#include "batch_files.h"
#include "batch_plan.h"
#include "batch_progress.h"

#include <optional>

// How the writing of a batch ended.
struct writing_end {
    enum { all_written, cancelled, failed } how = all_written;
    // A failure of the batch's own, before its files took over: a draw, a name, or its folder.
    // A failure of the files is theirs to tell, when they finish.
    std::optional<batch_failure> failure = {};
};

class batch_writer {
  public:
    batch_writer(batch_plan& plan, const progress_callback& progress);

    // Writes the plan's files in order, telling progress before each file and after each piece,
    // up to the first failure or a callback's answer to stop.
    writing_end write_all();

    // Makes safe what was written, telling progress as it goes; nothing to tell when no file was
    // begun. With stopped, the writing did not get to its end.
    batch_ending finish(bool stopped);

    const batch_progress& state() const { return state_; }

  private:
    bool go_on() { return !progress_ || progress_(state_); }
    batch_files::file_end write_one(const batch_plan::file& file);

    batch_plan& plan_;
    const progress_callback& progress_;
    batch_progress state_;
    std::int64_t drawn_ = 0; // the sizes of the files begun
    piece_content content_;
    std::optional<batch_files> files_; // from the first file on
};

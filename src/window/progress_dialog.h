// The progress dialog of a long batch, with Cancel, that keeps the window painted meanwhile.
#pragma once

#include "generator.h"
#include "taskbar_progress.h"
#include "transfer_text.h"

#include <QProgressDialog>
#include <chrono>
#include <functional>
#include <memory>

// Follows one batch through its progress callback. Once the batch has run for `delay`, it opens a
// progress dialog over parent, which tells what a file transfer tells: how much of the whole is
// done, the speed, the time left and the file being written. From then on it brings the dialog up
// to date, and lets the event loop run, about every 40 ms, and at once when a large file ends,
// when finishing starts and when a stop is asked for; between those a call costs a look at the
// clock. It answers false once Cancel has been pressed, the window closed, or stop_asked (which
// must be cheap) says so. Before the dialog opens nothing is shown and no event is handled, so a
// short batch looks as it always did and the form cannot be used meanwhile. The dialog closes
// when the follower goes. The taskbar, when given, shows the same progress, and pauses while a
// stopped batch finishes.
class progress_follower {
  public:
    progress_follower(QWidget* parent, std::chrono::milliseconds delay,
                      std::function<bool()> stop_asked = {}, taskbar_progress* taskbar = nullptr);

    // The batch's progress callback, valid while the follower lives.
    progress_callback callback() {
        return [this](const batch_progress& p) {
            return follow(p);
        };
    }

  private:
    using clock = std::chrono::steady_clock;

    bool follow(const batch_progress& p);
    bool update_due(const batch_progress& p, clock::time_point now, bool stopping) const;
    void redraw(const batch_progress& p, clock::time_point now, bool stopping);
    void tell_taskbar(const batch_progress& p, bool stopping);
    bool listen();
    bool stop_heard() const;

    QWidget* parent_;
    std::chrono::milliseconds delay_;
    std::function<bool()> stop_asked_;
    taskbar_progress* taskbar_;
    std::unique_ptr<QProgressDialog> dialog_;
    transfer_text transfer_;
    clock::time_point started_ = clock::now(), redrawn_{}, listened_{};
    // What the dialog shows, to tell when it must be brought up to date at once.
    std::int64_t files_done_shown_ = 0, file_size_shown_ = 0;
    bool finishing_shown_ = false, stopping_shown_ = false;
    // Closing the window, which only the event loop can do, stops the batch as Cancel does.
    bool cancelled_ = false, window_shown_, window_closed_ = false;
};

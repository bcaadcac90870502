// The progress dialog of a long batch, with Cancel, drawn on the window's thread from what the
// batch last told.
#pragma once

#include "generator.h"
#include "taskbar_progress.h"
#include "transfer_text.h"

#include <QProgressDialog>
#include <chrono>
#include <functional>
#include <memory>

// Once the batch has run for `delay`, shows a progress dialog over parent that tells what a file
// transfer tells: how much of the whole is done, the speed, the time left and the file being
// written. Before that nothing is shown, so that a short batch looks as it always did. The
// dialog closes when the view goes. The taskbar, when given, shows the same progress, and pauses
// while a stopped batch finishes.
class progress_view {
  public:
    progress_view(QWidget* parent, std::chrono::milliseconds delay, std::function<void()> cancel,
                  taskbar_progress* taskbar = nullptr);

    // Shows the batch as it stands, drawn at most every 40 ms, and at once when a stop is heard or
    // finishing starts. stopping says whether the batch was asked to stop.
    void show(const batch_progress& p, bool stopping);

  private:
    using clock = std::chrono::steady_clock;

    bool update_due(const batch_progress& p, clock::time_point now, bool stopping) const;
    void open(const batch_progress& p);
    void redraw(const batch_progress& p, clock::time_point now, bool stopping);
    void tell_taskbar(const batch_progress& p, bool stopping);

    // Escape and the dialog's close button ask to cancel, and leave the dialog where it is.
    struct staying : QObject {
        explicit staying(std::function<void()> on_cancel) : cancel(std::move(on_cancel)) {}
        bool eventFilter(QObject*, QEvent* event) override;
        std::function<void()> cancel;
    };

    QWidget* parent_;
    std::chrono::milliseconds delay_;
    std::function<void()> cancel_;
    staying stays_{[this] {
        cancel_();
    }};
    taskbar_progress* taskbar_;
    std::unique_ptr<QProgressDialog> dialog_;
    transfer_text transfer_;
    clock::time_point started_ = clock::now(), redrawn_{};
    // What the dialog shows, to tell when it must be brought up to date at once.
    bool finishing_shown_ = false, stopping_shown_ = false;
};

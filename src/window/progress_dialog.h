// The progress dialog of a long batch, with Cancel, that keeps the window painted meanwhile.
#pragma once

#include "generator.h"
#include "taskbar_progress.h"

#include <QProgressDialog>
#include <chrono>
#include <functional>
#include <memory>

// A progress callback for one batch. Once the batch has run for `delay`, it opens a progress
// dialog over parent into `dialog`, which tells what a file transfer tells: how much of the whole
// is done, the speed, the time left and the file being written. From then on it brings the
// dialog up to date, and lets the event loop run, about every 40 ms, and at once when a large
// file ends, when finishing starts and when a stop is asked for; between those a call costs a
// look at the clock. It answers false once Cancel has been pressed, the window closed, or
// stop_asked (which must be cheap) says so. Before the dialog opens nothing is shown and no event
// is handled, so a short batch looks as it always did and the form cannot be used meanwhile.
// The caller owns the dialog and closes it by resetting `dialog` when the batch is over.
// The taskbar, when given, shows the same progress, and pauses while a stopped batch finishes.
progress_callback progress_dialog_callback(QWidget* parent, std::chrono::milliseconds delay,
                                           std::unique_ptr<QProgressDialog>& dialog,
                                           std::function<bool()> stop_asked = {},
                                           taskbar_progress* taskbar = nullptr);

// One batch run from the window: the form disabled, the batch on a thread of its own while the
// window's event loop turns, its progress shown, and its outcome read only once it has ended.
#pragma once

#include "generator_window.h"
#include "taskbar_progress.h"

// How a batch the window followed ended.
struct followed_end {
    message outcome;
    // Stopped by a close of the window, a request from outside (a signal, a log-off), or the end
    // of the application's event loop, as a session manager's quit ends it; not by Cancel.
    bool stopped_from_outside = false;
    // The program must end at once, where no box could wait for the user: after a request from
    // outside, or once the application's event loop was ended.
    bool must_end_now = false;
    // The outcome was told already, as a Windows log-off has it told before the program is ended.
    bool told = false;
};

// Runs one batch from the form as it stands, and returns once the batch has ended, however the
// window's event loop was ended meanwhile.
followed_end run_batch(const form_fields& form, QWidget* root, const window_dialogs& dialogs,
                       taskbar_progress& taskbar);

// Requests to stop that come from outside the window: SIGTERM (as at logout), SIGINT (Ctrl+C in
// a terminal) and SIGHUP (the terminal closed).
#pragma once

// While one exists, those requests only set a flag, which a batch's progress callback reads so
// that the batch stops as Cancel stops it; before and after, they end the program as usual.
// Nothing but the flag is touched inside a signal handler.
struct stop_signals {
    stop_signals();
    ~stop_signals();
    stop_signals(const stop_signals&) = delete;
    stop_signals& operator=(const stop_signals&) = delete;

    bool requested() const;
};

// Lets a file-size limit (ulimit -f) fail the write with "File too large", as a full disk fails
// it, instead of killing the program.
void ignore_file_size_signal();

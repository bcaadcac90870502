// Requests to stop that come from outside the program: SIGTERM (as at logout), SIGINT (Ctrl+C in
// a terminal) and SIGHUP (the terminal closed); on Windows, a log-off for a window, and Ctrl+C,
// Ctrl+Break or the console closed for a command.
#pragma once

// While one exists, those requests only set a flag, which the program reads so that the batch
// stops as Cancel stops it; before and after, they end the program as usual. Nothing but the flag
// is touched inside a signal handler.
struct stop_signals {
    stop_signals();
    ~stop_signals();
    stop_signals(const stop_signals&) = delete;
    stop_signals& operator=(const stop_signals&) = delete;

    bool requested() const;
    // The status a command that stopped so ends with, as a shell reports a program the request
    // ended: 128 and the first signal's number (130 for Ctrl+C, 143 for SIGTERM); 0 when none
    // came. A later one changes nothing.
    int exit_status() const;
    // How many requests came, the first and every later one.
    int heard() const;
};

// Lets a file-size limit (ulimit -f) fail the write with "File too large", as a full disk fails
// it, instead of killing the program.
void ignore_file_size_signal();

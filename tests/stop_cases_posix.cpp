// POSIX: closing the window, and the signals that ask a program to end.
#include "stop_cases.h"

#include <QWidget>
#include <csignal>

// raise returns only after the handler has run; under the default action the signal would end the
// test program itself, so a handler must be in place.
std::vector<stop_case> stop_cases() {
    return {
        {"window_closed", [](QWidget* root) { root->close(); }, false},
        {"application_quit", quit_the_application, true},
        {"sigterm", [](QWidget*) { std::raise(SIGTERM); }, true},
        {"sigint", [](QWidget*) { std::raise(SIGINT); }, true},
        {"sighup", [](QWidget*) { std::raise(SIGHUP); }, true},
    };
}

bool stopping_ends_the_program_as_usual() {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction now {};
        // With no new action given, this only reads the current one.
        sigaction(signal, nullptr, &now);
        if (now.sa_handler != SIG_DFL)
            return false;
    }
    return true;
}

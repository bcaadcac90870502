// POSIX: closing the window, and the signals that ask a program to end.
#include "stop_cases.h"

#include <QWidget>
#include <csignal>

std::vector<stop_case> stop_cases() {
    return {
        {"window_closed",
         [](QWidget* root) {
             root->close();
         }},
        {"sigterm",
         [](QWidget*) {
             std::raise(SIGTERM);
         }},
        {"sigint",
         [](QWidget*) {
             std::raise(SIGINT);
         }},
        {"sighup",
         [](QWidget*) {
             std::raise(SIGHUP);
         }},
    };
}

bool stopping_ends_the_program_as_usual() {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        if (now.sa_handler != SIG_DFL)
            return false;
    }
    return true;
}

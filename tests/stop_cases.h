// The ways this platform stops a batch from outside the window.
#pragma once

#include <ostream>
#include <vector>

class QWidget;

struct stop_case {
    const char* name;
    void (*stop)(QWidget* root);
    // Whether the program must then end at once, with no box that could wait for the user.
    bool ends_at_once;
};

inline void PrintTo(const stop_case& row, std::ostream* os) {
    *os << row.name;
}

std::vector<stop_case> stop_cases();

// The application's event loop ended from outside, as a session manager's quit ends it, which
// ends every event loop the window runs too.
void quit_the_application(QWidget* root);

// Lets event loops run again after quit_the_application, as a new run of the program would.
void forget_the_quit();

// Whether a request to stop from outside, with no batch running, ends the program as it would
// any other program.
bool stopping_ends_the_program_as_usual();

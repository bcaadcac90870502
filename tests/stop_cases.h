// The ways this platform stops a batch from outside the window.
#pragma once

#include <ostream>
#include <vector>

class QWidget;

struct stop_case {
    const char* name;
    void (*stop)(QWidget* root);
};

inline void PrintTo(const stop_case& row, std::ostream* os) {
    *os << row.name;
}

std::vector<stop_case> stop_cases();

// Whether a request to stop from outside, with no batch running, ends the program as it would
// any other program.
bool stopping_ends_the_program_as_usual();

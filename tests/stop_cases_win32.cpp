// Windows: closing the window, which is also how the Task Manager ends a program with one.
#include "stop_cases.h"

#include <QWidget>

std::vector<stop_case> stop_cases() {
    return {{"window_closed", [](QWidget* root) {
                 root->close();
             }}};
}

bool stopping_ends_the_program_as_usual() {
    return true;
}

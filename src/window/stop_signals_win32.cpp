// Windows: a program with a window gets no signals. Ending it from the Task Manager sends its
// window a close message, which stops a batch as closing the window by hand does.
#include "stop_signals.h"

stop_signals::stop_signals() = default;

stop_signals::~stop_signals() = default;

bool stop_signals::requested() const {
    return false;
}

void ignore_file_size_signal() {}

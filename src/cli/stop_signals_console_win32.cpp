// Windows' console: Ctrl+C and Ctrl+Break stop the batch as Cancel does; closing the console, a
// log-off or a shutdown too, and Windows is held until the batch has stopped and made its complete
// files safe, or until it gives up waiting and ends the program itself.
#include "stop_signals.h"

#include <windows.h>

namespace {

volatile LONG stop_status = 0, stops_heard = 0;
HANDLE stopped = nullptr; // set once the batch has ended

BOOL WINAPI note_stop(DWORD event) {
    // The first request decides how the program ends.
    ::InterlockedCompareExchange(&stop_status,
                                 event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 130 : 129, 0);
    ::InterlockedIncrement(&stops_heard);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::WaitForSingleObject(stopped, INFINITE);
    return TRUE;
}

} // namespace

stop_signals::stop_signals() {
    ::InterlockedExchange(&stop_status, 0);
    ::InterlockedExchange(&stops_heard, 0);
    stopped = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(note_stop, TRUE);
}

stop_signals::~stop_signals() {
    ::SetEvent(stopped);
    ::SetConsoleCtrlHandler(note_stop, FALSE);
}

bool stop_signals::requested() const {
    return stop_status != 0;
}

int stop_signals::exit_status() const {
    return static_cast<int>(stop_status);
}

int stop_signals::heard() const {
    return static_cast<int>(stops_heard);
}

void ignore_file_size_signal() {}

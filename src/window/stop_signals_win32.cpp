// Windows: a program with a window gets no signals. Logging off or shutting down first asks each
// program whether it may end (WM_QUERYENDSESSION) and then tells it that it will
// (WM_ENDSESSION): during a batch, either one stops the batch as Cancel does, and the question
// is answered "not yet", with the reason Windows shows, so that the program is not ended before
// the file being written is removed. Once the batch has stopped the program ends, and Windows
// goes on. Ending it from the Task Manager sends its window a close message, which stops a batch
// as closing the window by hand does.
#include "stop_signals.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <atomic>
#include <windows.h>

namespace {

// Set on the window's thread, read by the batch's too.
std::atomic<bool> stop_requested{false};

struct session_end : QAbstractNativeEventFilter {
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
        if (type != "windows_generic_MSG")
            return false;
        const MSG& msg = *static_cast<const MSG*>(message);
        if (msg.message == WM_QUERYENDSESSION) {
            stop_requested = true;
            if (msg.hwnd)
                ::ShutdownBlockReasonCreate(msg.hwnd, L"Stopping a batch of filler files, so that "
                                                      L"no file is left incomplete");
            *result = FALSE;
            return true;
        }
        if (msg.message == WM_ENDSESSION && msg.wParam) {
            stop_requested = true;
            *result = 0;
            return true;
        }
        return false;
    }
};

session_end filter;

} // namespace

stop_signals::stop_signals() {
    stop_requested = false;
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->installNativeEventFilter(&filter);
}

stop_signals::~stop_signals() {
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->removeNativeEventFilter(&filter);
}

bool stop_signals::requested() const {
    return stop_requested;
}

// Windows ends a program at a log-off itself; a window that stopped for one ends as it would.
int stop_signals::exit_status() const {
    return 0;
}

void ignore_file_size_signal() {}

int stop_signals::heard() const {
    return stop_requested ? 1 : 0;
}

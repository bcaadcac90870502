// Windows: a program with a window gets no signals. Logging off or shutting down first asks each
// program whether it may end (WM_QUERYENDSESSION) and then tells it that it will
// (WM_ENDSESSION), and ends it as soon as it has answered the second. During a batch either one
// stops the batch as Cancel does, and is answered only once the batch has stopped, the file being
// written is removed and the complete ones are safe, with the reason Windows shows meanwhile; the
// outcome is told before the program is ended. Ending it from the Task Manager sends its window
// a close message, which stops a batch as closing the window by hand does.
#include "session_end.h"
#include "stop_signals.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <atomic>
#include <windows.h>

namespace {

// Set on the window's thread, read by the batch's too.
std::atomic<bool> stop_requested{false};

// What answers wait for while a batch runs; only the window's thread touches it.
std::function<void()> until_safe;

// Stops the batch, and returns once it has made its files safe.
void hold_until_safe(HWND window) {
    stop_requested = true;
    if (!until_safe)
        return;
    if (window)
        ::ShutdownBlockReasonCreate(window, L"Making the complete files safe\u2026");
    until_safe();
    if (window)
        ::ShutdownBlockReasonDestroy(window);
}

struct session_end : QAbstractNativeEventFilter {
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
        if (type != "windows_generic_MSG")
            return false;
        const MSG& msg = *static_cast<const MSG*>(message);
        if (msg.message == WM_QUERYENDSESSION) {
            hold_until_safe(msg.hwnd);
            *result = TRUE;
            return true;
        }
        if (msg.message == WM_ENDSESSION && msg.wParam) {
            hold_until_safe(msg.hwnd);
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

session_end_hold::session_end_hold(std::function<void()> wait) {
    until_safe = std::move(wait);
}

session_end_hold::~session_end_hold() {
    until_safe = nullptr;
}

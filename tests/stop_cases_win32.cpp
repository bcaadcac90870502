// Windows: closing the window, which is also how the Task Manager ends a program with one, and
// the messages with which logging off or shutting down asks a program to end, then ends it.
#include "stop_cases.h"

#include <QAbstractEventDispatcher>
#include <QWidget>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// As the window's procedure hands the message on, to every native event filter; what the filter
// answers is what Windows would hear.
qintptr delivered(UINT message, WPARAM wparam) {
    MSG msg{};
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = ENDSESSION_LOGOFF;
    qintptr result = -1;
    QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG", &msg, &result);
    return result;
}

} // namespace

std::vector<stop_case> stop_cases() {
    return {{"window_closed", [](QWidget* root) { root->close(); }, false},
            {"application_quit", quit_the_application, true},
            // Answered once the batch has stopped and made its files safe.
            {"session_ending", [](QWidget*) { EXPECT_EQ(delivered(WM_QUERYENDSESSION, 0), TRUE); },
             true},
            {"session_ended", [](QWidget*) { delivered(WM_ENDSESSION, TRUE); }, true}};
}

bool stopping_ends_the_program_as_usual() {
    // Outside a batch, no filter answers the question: Qt's own answer lets the program end.
    return delivered(WM_QUERYENDSESSION, 0) == -1;
}

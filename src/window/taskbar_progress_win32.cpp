// Windows: the taskbar button's progress, through ITaskbarList3.
#include "taskbar_progress.h"

#include <QWidget>
#include <shobjidl.h>
#include <windows.h>

// A null taskbar means there is nothing to show progress on, and the methods then do nothing.
struct taskbar_progress::platform {
    ITaskbarList3* taskbar = nullptr;
    HWND window = nullptr;
    static constexpr ULONGLONG steps = 1000;
    // Starts at 1001, which no step from 0 to 1000 equals, so the first show() gets past the
    // equality check and also sets the normal state.
    ULONGLONG shown = steps + 1;
};

taskbar_progress::taskbar_progress(QWidget* window) : native_(std::make_unique<platform>()) {
    native_->window = reinterpret_cast<HWND>(window->winId());
    // Qt has COM set up on the window's thread; without a taskbar (a server core, a plain
    // Wine prefix) there is nothing to show progress on.
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ITaskbarList3,
                                  reinterpret_cast<void**>(&native_->taskbar))) ||
        FAILED(native_->taskbar->HrInit())) {
        // HrInit() can fail after the object was created. The pointer is then held and has to be
        // released before it is cleared.
        if (native_->taskbar)
            native_->taskbar->Release();
        native_->taskbar = nullptr;
    }
}

taskbar_progress::~taskbar_progress() {
    if (native_->taskbar) {
        native_->taskbar->SetProgressState(native_->window, TBPF_NOPROGRESS);
        native_->taskbar->Release();
    }
}

void taskbar_progress::show(double done) {
    // Cuts the fraction to a whole step: 0.4567 becomes 456, and 0.4569 is again 456, so that call
    // returns without troubling the taskbar.
    const auto step = static_cast<ULONGLONG>(done * platform::steps);
    if (!native_->taskbar || step == native_->shown)
        return;
    // Holds only until a first step is stored, so the normal state is set ahead of the first
    // value.
    if (native_->shown > platform::steps)
        native_->taskbar->SetProgressState(native_->window, TBPF_NORMAL);
    native_->shown = step;
    native_->taskbar->SetProgressValue(native_->window, step, platform::steps);
}

void taskbar_progress::paused() {
    if (native_->taskbar)
        native_->taskbar->SetProgressState(native_->window, TBPF_PAUSED);
}

void taskbar_progress::failed() {
    if (native_->taskbar)
        native_->taskbar->SetProgressState(native_->window, TBPF_ERROR);
}

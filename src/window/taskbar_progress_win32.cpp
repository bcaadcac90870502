// Windows: the taskbar button's progress, through ITaskbarList3.
#include "taskbar_progress.h"

#include <QWidget>
#include <shobjidl.h>
#include <windows.h>

struct taskbar_progress::platform {
    ITaskbarList3* taskbar = nullptr;
    HWND window = nullptr;
    static constexpr ULONGLONG steps = 1000;
    ULONGLONG shown = steps + 1;
};

taskbar_progress::taskbar_progress(QWidget* window) : with(new platform) {
    with->window = reinterpret_cast<HWND>(window->winId());
    // Qt has COM set up on the window's thread; without a taskbar (a server core, a plain
    // Wine prefix) there is nothing to show progress on.
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ITaskbarList3, reinterpret_cast<void**>(&with->taskbar))) ||
        FAILED(with->taskbar->HrInit())) {
        if (with->taskbar)
            with->taskbar->Release();
        with->taskbar = nullptr;
    }
}

taskbar_progress::~taskbar_progress() {
    if (with->taskbar) {
        with->taskbar->SetProgressState(with->window, TBPF_NOPROGRESS);
        with->taskbar->Release();
    }
    delete with;
}

void taskbar_progress::show(double done) {
    const auto step = static_cast<ULONGLONG>(done * platform::steps);
    if (!with->taskbar || step == with->shown)
        return;
    if (with->shown > platform::steps)
        with->taskbar->SetProgressState(with->window, TBPF_NORMAL);
    with->shown = step;
    with->taskbar->SetProgressValue(with->window, step, platform::steps);
}

void taskbar_progress::paused() {
    if (with->taskbar)
        with->taskbar->SetProgressState(with->window, TBPF_PAUSED);
}

void taskbar_progress::failed() {
    if (with->taskbar)
        with->taskbar->SetProgressState(with->window, TBPF_ERROR);
}

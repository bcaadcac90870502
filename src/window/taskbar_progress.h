// The program's entry in the desktop's taskbar or dock, showing a batch's progress: the taskbar
// button on Windows, and on Linux the launcher entry that KDE Plasma's task manager and GNOME's
// docks read, where a session bus is there to take it.
#pragma once

#include <memory>

class QWidget;

struct taskbar_progress {
    explicit taskbar_progress(QWidget* window);
    // Takes the progress off the entry.
    ~taskbar_progress();
    taskbar_progress(const taskbar_progress&) = delete;
    taskbar_progress& operator=(const taskbar_progress&) = delete;

    // How much of the batch is done, from 0 to 1.
    void show(double done);
    // The batch is stopping, and making its complete files safe.
    void paused();
    // The batch failed; the entry says so until this goes.
    void failed();

  private:
    struct platform;
    std::unique_ptr<platform> native_;
};

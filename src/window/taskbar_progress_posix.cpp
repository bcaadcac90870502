// Linux desktops: the com.canonical.Unity.LauncherEntry signal on the session bus, which names
// the program by its launcher entry.
#include "taskbar_progress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

struct taskbar_progress::platform {
    QDBusConnection bus = QDBusConnection::sessionBus();
    double shown = -1;

    void send(double progress, bool visible, bool urgent) {
        if (!bus.isConnected())
            return;
        QDBusMessage update = QDBusMessage::createSignal(
            "/org/quelbrant/Quelbrant", "com.canonical.Unity.LauncherEntry", "Update");
        update << QString("application://org.quelbrant.Quelbrant.desktop")
               << QVariantMap{
                      {"progress", progress}, {"progress-visible", visible}, {"urgent", urgent}};
        bus.send(update);
    }
};

taskbar_progress::taskbar_progress(QWidget*) : native_(std::make_unique<platform>()) {}

taskbar_progress::~taskbar_progress() {
    if (native_->shown >= 0)
        native_->send(0, false, false);
}

void taskbar_progress::show(double done) {
    // A dock redraws at each signal; a step of a thousandth is as fine as any dock can show.
    if (native_->shown >= 0 && std::abs(done - native_->shown) < 0.001)
        return;
    native_->shown = done;
    native_->send(done, true, false);
}

void taskbar_progress::paused() {
    native_->send(std::max(native_->shown, 0.0), true, false);
    native_->shown = std::max(native_->shown, 0.0);
}

void taskbar_progress::failed() {
    native_->send(std::max(native_->shown, 0.0), true, true);
    native_->shown = std::max(native_->shown, 0.0);
}

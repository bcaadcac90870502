// The launcher entry's progress, as KDE Plasma's task manager and GNOME's docks read it: the
// signals a taskbar_progress sends on a session bus of the test's own.
#include "taskbar_progress.h"

#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A session bus of the test's own, and a monitor of the launcher entry's signals on it.
struct own_session_bus {
    QProcess daemon, monitor;
    bool running = false;

    own_session_bus() {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty() ||
            QStandardPaths::findExecutable("dbus-monitor").isEmpty())
            return;
        // However long a busy machine takes to start them: each ends the wait by printing or by
        // ending.
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        if (!daemon.waitForReadyRead(-1))
            return;
        const QByteArray address = daemon.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        monitor.start("dbus-monitor",
                      {"--address", QString::fromUtf8(address),
                       "type='signal',interface='com.canonical.Unity.LauncherEntry'"});
        // The monitor is listening once it has said so, in the first lines it prints.
        running = monitor.waitForStarted(-1) && monitor.waitForReadyRead(-1);
        monitor.readAll();
    }
    ~own_session_bus() {
        monitor.kill();
        monitor.waitForFinished();
        daemon.kill();
        daemon.waitForFinished();
    }
    // The text of the next `count` signals, as the monitor prints them, each to the end of its
    // dictionary, which the last one's contents may bring in a read of their own.
    QString signals_seen(int count) {
        QByteArray seen;
        const auto complete = [&] {
            return seen.count("member=Update") >= count &&
                   seen.mid(seen.lastIndexOf("member=Update")).contains("\n   ]");
        };
        while (!complete() && monitor.waitForReadyRead(-1))
            seen += monitor.readAll();
        return QString::fromUtf8(seen);
    }
};

TEST(taskbar_progress, tells_the_launcher_entry_the_progress_a_pause_and_a_failure) {
    own_session_bus bus;
    if (!bus.running)
        GTEST_SKIP() << "needs dbus-daemon and dbus-monitor, for a session bus of the test's own";
    QWidget window;
    {
        taskbar_progress taskbar(&window);
        taskbar.show(0.25);
        taskbar.paused();
        taskbar.failed();
    }
    // The monitor says what it is before what it sees, sometimes late.
    const QStringList updates = bus.signals_seen(4)
                                    .split("signal ", Qt::SkipEmptyParts)
                                    .filter("interface=com.canonical.Unity.LauncherEntry");
    ASSERT_EQ(updates.size(), 4) << bus.signals_seen(0).toStdString();
    for (const QString& update : updates) {
        EXPECT_TRUE(update.contains("string \"application://org.quelbrant.Quelbrant.desktop\""));
        EXPECT_TRUE(update.contains("member=Update"));
    }
    // "string "<key>" variant <type> <value>", as the monitor prints an entry, spaces folded.
    const auto has = [](const QString& update, const char* key, const char* value) {
        return update.simplified().contains(QString("string \"%1\" variant %2 )").arg(key, value));
    };
    EXPECT_TRUE(has(updates[0], "progress", "double 0.25")) << updates[0].toStdString();
    EXPECT_TRUE(has(updates[0], "progress-visible", "boolean true")) << updates[0].toStdString();
    EXPECT_TRUE(has(updates[0], "urgent", "boolean false")) << updates[0].toStdString();
    EXPECT_TRUE(has(updates[1], "progress-visible", "boolean true")) << updates[1].toStdString();
    EXPECT_TRUE(has(updates[2], "urgent", "boolean true")) << updates[2].toStdString();
    EXPECT_TRUE(has(updates[3], "progress-visible", "boolean false")) << updates[3].toStdString();
}

} // namespace

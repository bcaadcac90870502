// The window on a device that falls from fast to 1 MB/s in the middle of a 4 MiB piece, as a USB
// stick does once its cache is full: the window keeps answering, and Cancel, asked by Escape, is
// seen at once, in a dialog that keeps its size and its place.
#include "generator_window.h"
#include "own_disk.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <vector>

namespace {

using clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

QProgressDialog* progress_of(const generator_window& w) {
    const auto dialogs = w.root->findChildren<QProgressDialog*>();
    return dialogs.isEmpty() ? nullptr : dialogs.front();
}

// What a heartbeat of 50 ms may be late by: a build that checks every memory access is many times
// slower, and only a batch on the window's thread could stand the loop still for seconds.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr milliseconds longest_allowed_gap(1000);
#else
constexpr milliseconds longest_allowed_gap(150);
#endif

TEST(window_on_a_slow_device, keeps_answering_and_hears_cancel_at_once) {
    // 24 MiB at the speed of memory, then 1 MB/s: the pace has grown to 4 MiB pieces by then.
    const power_cut_disk disk({"--slow-after=24", "--slow-rate=1024"});
    if (!disk.mounted)
        GTEST_SKIP() << "needs root and /dev/fuse, to mount tests/power_cut_fs";
    std::vector<message> messages;
    generator_window w =
        build_window({[&](QWidget*, const message& shown) { messages.push_back(shown); },
                      [](QWidget*) { return QString(); }, milliseconds(0)});
    w.root->show();
    w.form.num_files_var->setText("8");
    w.form.folder_var->setText(QString::fromStdString(disk.mount_point.string()));
    w.form.min_size_var->setText("8");
    w.form.max_size_var->setText("8");

    // A heartbeat of the test's own, which only a turning event loop lets fire.
    clock::time_point started = clock::now(), last_beat = started, cancelled{}, heard{};
    clock::duration longest_gap{};
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const auto now = clock::now();
        longest_gap = std::max(longest_gap, now - last_beat);
        last_beat = now;
        QProgressDialog* dialog = progress_of(w);
        // Two seconds in, well inside the slow part, Escape asks to cancel mid-piece, and the
        // dialog stays where it was, with its size.
        if (dialog && cancelled == clock::time_point{} && now - started > std::chrono::seconds(2)) {
            cancelled = now;
            const QRect before = dialog->geometry();
            QTest::keyClick(dialog, Qt::Key_Escape);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->geometry(), before);
            if (auto* cancel = dialog->findChild<QPushButton*>()) {
                EXPECT_FALSE(cancel->isEnabled());
            }
        }
        if (dialog && cancelled != clock::time_point{} && heard == clock::time_point{} &&
            dialog->findChild<QLabel*>()->text().startsWith("Stopping"))
            heard = now;
    });
    beat.start(50);
    started = last_beat = clock::now();
    QTest::mouseClick(w.generate_button, Qt::LeftButton);
    beat.stop();

    ASSERT_NE(cancelled, clock::time_point{}) << "the batch ended before Cancel";
    ASSERT_NE(heard, clock::time_point{}) << "Cancel was never shown";
    EXPECT_LE(longest_gap, longest_allowed_gap) << "the event loop stood still";
    EXPECT_LE(heard - cancelled, milliseconds(100)) << "Cancel was not shown at once";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Cancelled");
}

} // namespace

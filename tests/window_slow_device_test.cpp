// The window on a device that stalls in the middle of a piece, as a USB stick does once its cache
// is full: while the device holds the write, the window keeps answering, and Cancel, asked by
// Escape, is shown at once, in a dialog that keeps its size and its place. Nothing here reads a
// clock: the write is held until the test has seen all of that, and only then let go.
#include "generator_window.h"
#include "own_disk.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

QProgressDialog* progress_of(const generator_window& w) {
    const auto dialogs = w.root->findChildren<QProgressDialog*>();
    return dialogs.isEmpty() ? nullptr : dialogs.front();
}

// Notes the paint events of the widget it watches.
struct paint_seen : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
    bool painted = false;
};

// Lets a held write go once the test is done with it, or, should the window's thread never come
// to the test's checks, after a time no answering window comes near, so that a window that stands
// still fails instead of hanging the suite. It is no bound on speed: a working window passes
// however slow the machine, since the write waits for it.
class hang_guard {
  public:
    explicit hang_guard(const power_cut_disk& disk)
        : watch_([this, &disk] {
              std::unique_lock lock(mutex_);
              if (!done_changed_.wait_for(lock, std::chrono::minutes(3), [this] { return done_; }))
                  fired_ = true;
              disk.release_write();
          }) {}
    ~hang_guard() { finish(); }
    void finish() {
        if (!watch_.joinable())
            return;
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_changed_.notify_one();
        watch_.join();
    }
    bool fired() {
        const std::lock_guard lock(mutex_);
        return fired_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false, fired_ = false;
    std::thread watch_;
};

TEST(window_on_a_slow_device, keeps_answering_and_hears_cancel_at_once) {
    // 26 MiB into 8 files of 8 MiB: half way through the fourth, in a 4 MiB piece.
    const power_cut_disk disk({"--hold-after=26"});
    if (!disk.mounted)
        GTEST_SKIP() << "needs root and /dev/fuse, to mount tests/power_cut_fs";
    std::vector<message> messages;
    generator_window w =
        build_window({[&](QWidget*, const message& shown) { messages.push_back(shown); },
                      [](QWidget*) { return QString(); }, std::chrono::milliseconds(0)});
    w.root->show();
    w.form.num_files_var->setText("8");
    w.form.folder_var->setText(QString::fromStdString(disk.mount_point.string()));
    w.form.min_size_var->setText("8");
    w.form.max_size_var->setText("8");

    // What the window's thread does while the write is held, each step once the one before it
    // has been seen, looked at by a timer that only a turning event loop fires.
    bool posted = false, answered = false, escaped = false, stopping_shown = false;
    paint_seen paints;
    QProgressDialog* dialog = nullptr;
    QTimer look;
    hang_guard guard(disk);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (stopping_shown || !disk.write_held() || !(dialog = progress_of(w)))
            return;
        if (!posted) {
            posted = true;
            QMetaObject::invokeMethod(
                w.root.get(), [&] { answered = true; }, Qt::QueuedConnection);
            dialog->installEventFilter(&paints);
            dialog->update();
        } else if (answered && paints.painted && !escaped) {
            escaped = true;
            const QRect before = dialog->geometry();
            QTest::keyClick(dialog, Qt::Key_Escape);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->geometry(), before);
            if (auto* cancel = dialog->findChild<QPushButton*>()) {
                EXPECT_FALSE(cancel->isEnabled());
            }
        }
        if (escaped && dialog->findChild<QLabel*>()->text().startsWith("Stopping\u2026")) {
            stopping_shown = true;
            dialog->removeEventFilter(&paints);
            disk.release_write();
        }
    });
    look.start(10);
    QTest::mouseClick(w.generate_button, Qt::LeftButton);
    look.stop();
    guard.finish();

    EXPECT_FALSE(guard.fired()) << "the window's thread stood still while the device held a write";
    EXPECT_TRUE(disk.write_held()) << "the batch ended before the device held a write";
    EXPECT_TRUE(answered) << "a posted event was not answered while the write was held";
    EXPECT_TRUE(paints.painted) << "the dialog was not repainted while the write was held";
    EXPECT_TRUE(escaped) << "Escape was not taken while the write was held";
    EXPECT_TRUE(stopping_shown) << "\"Stopping…\" was not shown while the write was held";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Cancelled");
}

} // namespace

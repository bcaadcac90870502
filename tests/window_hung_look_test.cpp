// The line's looks on a folder that stops answering, as a network share that hangs: the tests'
// own FUSE disk with its daemon stopped, so that every look at it waits until the daemon goes on.
// The window never waits for a look, and an answer that comes late never hides a later one.
#include "own_disk.h"
#include "shown_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The disk's daemon stopped for as long as this lives, or until a hang guard lets it go on:
// a test that waits for a look would otherwise wait for ever.
struct stopped_disk {
    explicit stopped_disk(const power_cut_disk& stopped) : disk(stopped) {
        ::kill(disk.daemon, SIGSTOP);
        guard = std::thread([this] {
            for (int waited = 0; waited < 600 && !done; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done)
                woken_by_the_guard = true;
            ::kill(disk.daemon, SIGCONT);
        });
    }
    ~stopped_disk() { go_on(); }
    void go_on() {
        done = true;
        if (guard.joinable())
            guard.join();
    }

    const power_cut_disk& disk;
    std::atomic<bool> done{false}, woken_by_the_guard{false};
    std::thread guard;
};

// The line asks a moment after the last key: by then the look has begun, and waits.
void let_the_line_ask() {
    QTest::qWait(1000);
}

TEST(the_line, a_look_that_hangs_never_holds_the_window) {
    const power_cut_disk disk;
    if (!disk.mounted)
        GTEST_SKIP() << "needs root and /dev/fuse, to mount tests/power_cut_fs";
    const std::string folder = (disk.mount_point / "d").string();
    fs::create_directory(folder);
    auto app = std::make_unique<shown_window>();
    app->fill("20", folder, "0", "0", "txt");
    ASSERT_TRUE(app->line_comes_to(q(folder + "/1.txt \u2026 20.txt")));

    stopped_disk hung(disk);
    app->form().num_files_var->setText("5");
    let_the_line_ask();
    EXPECT_EQ(app->line(), q(folder + "/1.txt \u2026 20.txt")) << "the look hangs";
    app.reset();
    EXPECT_FALSE(hung.woken_by_the_guard) << "the window waited for the look to end";
}

// A look for an earlier form answers while the look for a later one is still on its way: the line
// shows the later one once it comes. Each form's folder is on a disk of its own, so that the first
// look answers while the second still waits.
TEST(the_line, shows_only_the_answer_to_the_latest_form) {
    const power_cut_disk first, second;
    if (!first.mounted || !second.mounted)
        GTEST_SKIP() << "needs root and /dev/fuse, to mount tests/power_cut_fs";
    const std::string earlier = (first.mount_point / "d").string(),
                      later = (second.mount_point / "d").string();
    fs::create_directory(earlier);
    fs::create_directory(later);
    shown_window app;
    app.fill("20", earlier, "0", "0", "txt");
    ASSERT_TRUE(app.line_comes_to(q(earlier + "/1.txt \u2026 20.txt")));

    stopped_disk first_hung(first), second_hung(second);
    app.form().ext_selector->setCurrentText("pdf");
    let_the_line_ask();
    app.form().folder_var->setText(q(later));
    let_the_line_ask();
    // The earlier form's answer comes, and the window has time to take it.
    first_hung.go_on();
    QTest::qWait(1000);
    second_hung.go_on();
    EXPECT_TRUE(app.line_comes_to(q(later + "/1.pdf \u2026 20.pdf"))) << app.line().toStdString();
    EXPECT_FALSE(first_hung.woken_by_the_guard || second_hung.woken_by_the_guard);
}

} // namespace

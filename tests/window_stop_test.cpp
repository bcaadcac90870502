// A batch stopped from outside the window, every way this platform has: a close, a request from
// outside, the end of the application's event loop. The window waits for the batch's end before
// it reads the outcome, and tells it: where the program must end at once, on standard error and
// in the system log, as the command line would; after a close, in a box, unless it was a plain
// Cancel.
#include "platform.h"
#include "shown_window.h"
#include "stop_cases.h"
#include "temp_folder.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class stopped_from_outside : public testing::TestWithParam<stop_case> {
  protected:
    ~stopped_from_outside() override { forget_the_quit(); }

    // Presses Generate for a long batch into folder, and stops it from outside once files is
    // there, after first running meanwhile.
    template <typename Meanwhile>
    void press_and_stop(shown_window& app, const fs::path& folder, const Meanwhile& meanwhile) {
        // Long enough that the stop comes while the batch runs, however busy the machine.
        app.fill("1000", utf8_of(folder), "1", "1", "zip");
        QTimer outside;
        QObject::connect(&outside, &QTimer::timeout, &outside, [&] {
            if (std::distance(fs::directory_iterator(folder), fs::directory_iterator()) < 3)
                return;
            outside.stop();
            meanwhile();
            GetParam().stop(app.w.root.get());
        });
        outside.start(0);
        QTest::mouseClick(app.w.generate_button, Qt::LeftButton);
    }
};

void expect_whole_files(const fs::path& folder) {
    std::size_t complete = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(fs::file_size(entry.path()), 1'048'576u) << entry.path();
        ++complete;
    }
    EXPECT_GE(complete, 2u); // the third may have been the one being written
    EXPECT_LT(complete, 1000u);
}

TEST_P(stopped_from_outside, ends_the_batch_as_cancel_does) {
    temp_folder out;
    shown_window app(std::chrono::milliseconds(0));
    press_and_stop(app, out.path, [] {});

    EXPECT_TRUE(app.messages.empty()) << "no box for a plain Cancel";
    if (GetParam().ends_at_once) {
        ASSERT_EQ(app.told_at_exit.size(), 1u);
        EXPECT_EQ(app.told_at_exit[0].title, "Cancelled");
    } else {
        EXPECT_TRUE(app.told_at_exit.empty());
    }
    EXPECT_FALSE(app.w.root->isVisible()) << "the program ends";
    expect_whole_files(out.path);
    EXPECT_TRUE(stopping_ends_the_program_as_usual()) << "outside a batch, as any program";
}

// Moved by another program while the batch ran, the folder is no longer where its path leads:
// only the outcome says where the files went.
TEST_P(stopped_from_outside, says_where_the_files_went_when_the_folder_was_moved) {
    temp_folder out;
    const fs::path given = out.path / "given", moved = out.path / "moved";
    fs::create_directory(given);
    shown_window app(std::chrono::milliseconds(0));
    std::error_code moving;
    press_and_stop(app, given, [&] { fs::rename(given, moved, moving); });
    if (moving)
        GTEST_SKIP() << "here no program can move a folder the batch holds: " << moving.message();

    const std::vector<message>& told = GetParam().ends_at_once ? app.told_at_exit : app.messages;
    EXPECT_TRUE((GetParam().ends_at_once ? app.messages : app.told_at_exit).empty());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, message_kind::error);
    EXPECT_NE(told[0].text.find("is no longer the folder this batch wrote into"), std::string::npos)
        << told[0].text;
    EXPECT_FALSE(app.w.root->isVisible()) << "the program ends";
    expect_whole_files(moved);
}

INSTANTIATE_TEST_SUITE_P(ways, stopped_from_outside, testing::ValuesIn(stop_cases()),
                         [](const auto& row) { return std::string(row.param.name); });

// Where no box can wait, the outcome goes whole to standard error, worded as the command line
// words it.
TEST(told_at_exit, goes_to_standard_error_as_the_command_line_says_it) {
    message cancelled{message_kind::information, "Cancelled", "3 of 20 files generated in /out"};
    cancelled.ended = outcome::cancelled;
    cancelled.complete_text = cancelled.text;
    message failed{message_kind::error, "Error", "Cannot create '/out/4.txt': the first five"};
    failed.ended = outcome::failed;
    failed.complete_text = "Cannot create '/out/4.txt': every line of it";
    EXPECT_EQ(written_to_standard_error([&] {
                  tell_at_exit(cancelled);
                  tell_at_exit(failed);
              }),
              "quelbrant: Cancelled: 3 of 20 files generated in /out\n"
              "quelbrant: Cannot create '/out/4.txt': every line of it\n");
}

} // namespace

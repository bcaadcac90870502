// The line under the form tells the truth at every moment: after a batch, after a press that came
// before the line had caught up with the form, when another program changes the folder, and when
// the window is active again; and it never grows.
#include "platform.h"
#include "shown_window.h"
#include "temp_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The line's words for a name that is taken.
QString taken(const std::string& path) {
    return q("Cannot create '" + path + "': " + os_reason(EEXIST, windows_file_exists));
}

// After a batch, the names it made are taken: the line says so at once, without a key.
TEST(the_line, is_asked_again_when_a_batch_ends) {
    temp_folder out;
    shown_window app;
    app.fill("3", out.str(), "0", "0", "zip");
    ASSERT_TRUE(app.line_comes_to(q(out.str() + "/1.zip \u2026 3.zip")))
        << app.line().toStdString();
    QTest::mouseClick(app.w.generate_button, Qt::LeftButton);
    ASSERT_EQ(app.messages.size(), 1u);
    ASSERT_EQ(app.messages[0].title, "Success");
    EXPECT_TRUE(app.line_comes_to(taken(out.str() + "/1.zip"))) << app.line().toStdString();
}

// A press before the line had caught up with the form: once the batch has ended, the line is the
// one for the form that was pressed.
TEST(the_line, follows_a_press_made_before_it_caught_up) {
    temp_folder out;
    shown_window app;
    app.fill("3", out.str(), "0", "0", "zip");
    ASSERT_TRUE(app.line_comes_to(q(out.str() + "/1.zip \u2026 3.zip")));
    app.form().num_files_var->setText("2");
    app.form().ext_selector->setCurrentText("pdf");
    QTest::mouseClick(app.w.generate_button, Qt::LeftButton);
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0].text, "2 files generated in " + out.str());
    EXPECT_TRUE(app.line_comes_to(taken(out.str() + "/1.pdf"))) << app.line().toStdString();
}

// Another program puts a file in the folder: the line says so without a key.
TEST(the_line, follows_the_folder_as_another_program_changes_it) {
    temp_folder out;
    shown_window app;
    app.fill("20", out.str(), "0", "0", "txt");
    ASSERT_TRUE(app.line_comes_to(q(out.str() + "/1.txt \u2026 20.txt")));
    std::ofstream(out.path / "4.txt") << "another program's";
    EXPECT_TRUE(app.line_comes_to(q(out.str() + "/1.txt \u2026 20.txt\n'" + out.str() +
                                    "/4.txt' already exists: the batch would stop there, after 3 "
                                    "files.")))
        << app.line().toStdString();
}

// A change in a sub-folder, which no watcher of the folder sees, is seen once the user comes back
// to the window.
TEST(the_line, is_asked_again_when_the_window_is_active_again) {
    temp_folder out;
    fs::create_directory(out.path / "sub");
    shown_window app;
    app.fill("3", out.str(), "0", "0", "txt");
    app.form().name_pattern_entry->setText("sub/{i}");
    ASSERT_TRUE(app.line_comes_to(q(out.str() + "/sub/1.txt \u2026 sub/3.txt")));
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    std::ofstream(out.path / "sub" / "1.txt") << "another program's";
    app.w.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.w.root.get()));
    EXPECT_TRUE(app.line_comes_to(taken(out.str() + "/sub/1.txt"))) << app.line().toStdString();
}

// However much the line has to say, it keeps its three rows and the window its size; what does
// not fit is in its tooltip, and a screen reader hears all of it.
TEST(the_line, never_grows) {
    temp_folder out;
    shown_window app;
    const QSize window = app.w.root->size();
    const QRect line = app.w.preview_line->geometry();
    const std::string folder = out.str() + "/" + std::string(200, 'd');
    app.fill("5", folder, "1", "1", "txt");
    const QString refusal =
        q("Cannot create '" + folder + "/1.txt': the folder '" + folder + "' does not exist");
    ASSERT_TRUE(app.line_comes_to(refusal)) << app.line().toStdString();
    EXPECT_LE(app.w.preview_line->text().count('\n'), 2);
    EXPECT_EQ(app.w.preview_line->toolTip(), refusal);
    EXPECT_TRUE(app.w.preview_line->text().endsWith(QChar(0x2026)));
    const QFontMetrics metrics = app.w.preview_line->fontMetrics();
    for (const QString& row : app.w.preview_line->text().split('\n'))
        EXPECT_LE(metrics.horizontalAdvance(row), app.w.preview_line->width()) << row.toStdString();
    EXPECT_EQ(app.w.root->size(), window);
    EXPECT_EQ(app.w.preview_line->geometry(), line);

    app.fill("5", out.str(), "1", "1", "txt");
    ASSERT_TRUE(app.line_comes_to(q(out.str() + "/1.txt \u2026 5.txt")));
    EXPECT_EQ(app.w.preview_line->toolTip(), "") << "all of it is shown";
    EXPECT_EQ(app.w.root->size(), window);
    EXPECT_EQ(app.w.preview_line->geometry(), line);
}

} // namespace

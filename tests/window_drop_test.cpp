// What the fields make of a drop or a paste, as file managers give them.
#include "shown_window.h"
#include "temp_folder.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// A drop as a file manager makes it, onto the folder field; returns whether the field took it.
bool dropped(QLineEdit* field, QMimeData& data) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

TEST(window, a_folder_dropped_on_the_folder_field_becomes_its_path) {
    temp_folder out;
    std::ofstream(out.path / "plain.txt") << "a file";
    shown_window app;
    QLineEdit* folder = app.form().folder_var;
    folder->setText("before");
    const auto url_of = [&](const std::string& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path));
    };
    const struct {
        const char* name;
        QList<QUrl> urls;
        QString text;
    } refused[] = {
        {"a file", {url_of(out.str() + "/plain.txt")}, {}},
        {"two folders", {url_of(out.str()), url_of(out.str())}, {}},
        {"a web address", {QUrl("https://example.org/")}, {}},
        {"text", {}, "file:///somewhere"},
    };
    for (const auto& row : refused) {
        QMimeData data;
        if (!row.urls.isEmpty())
            data.setUrls(row.urls);
        if (!row.text.isEmpty())
            data.setText(row.text);
        EXPECT_FALSE(dropped(folder, data)) << row.name;
        EXPECT_EQ(folder->text(), "before") << row.name;
    }
    QMimeData data;
    data.setUrls({url_of(out.str())});
    EXPECT_TRUE(dropped(folder, data));
    // As the folder chooser gives it, with Qt's slashes on Windows too.
    EXPECT_EQ(utf8_path(folder->text().toStdString()).lexically_normal(),
              out.path.lexically_normal());
}

// Text dropped on the field while it shows the hint takes the hint's place; a drag that goes
// elsewhere leaves the hint.
TEST(window, what_is_dropped_on_the_hint_replaces_it) {
    shown_window app;
    QLineEdit* pattern = app.form().name_pattern_entry;
    ASSERT_EQ(pattern->text(), hint);
    QMimeData data;
    data.setText("report");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pattern, &enter);
    QDragLeaveEvent leave;
    QApplication::sendEvent(pattern, &leave);
    EXPECT_EQ(pattern->text(), hint) << "a drag that went elsewhere";
    EXPECT_TRUE(dropped(pattern, data));
    EXPECT_EQ(pattern->text(), "report");
    EXPECT_EQ(app.pattern_colour(), app.text_colour());
}

// A folder pasted as a file manager's address, or as a path, becomes its path; an address of
// another kind, or of another computer's file, does not go in, and a word says why.
TEST(window, a_pasted_file_address_becomes_the_folders_path) {
    const struct {
        const char* name;
        QString pasted, then, said;
    } pastes[] = {
        {"address", "file:///home/user/filler%20files/drop", "/home/user/filler files/drop", ""},
        {"this_computer", "file://localhost/home/ada/drop", "/home/ada/drop", ""},
        {"this_computer_in_capitals", "file://LOCALHOST/home/ada/drop", "/home/ada/drop", ""},
        {"the_root", "file://localhost/", "/", ""},
        {"another_computer", "file://otherhost/home/ada/drop", "before",
         "'file://otherhost/home/ada/drop' is the address of something other than a folder on "
         "this computer; the files need a folder here."},
        {"another_kind", "smb://server/share", "before",
         "'smb://server/share' is the address of something other than a folder on this "
         "computer; the files need a folder here."},
        {"path_and_line_break", "/home/ada/drop\n", "/home/ada/drop", ""},
        {"address_and_line_break", "file:///home/ada/drop\r\n", "/home/ada/drop", ""},
        {"two_addresses", "file:///home/ada/a\nfile:///home/ada/b\n", "/home/ada/a",
         "Of the 2 lines pasted, the first is taken: 'file:///home/ada/a'."},
    };
    shown_window app;
    QLineEdit* folder = app.form().folder_var;
    app.focus(folder);
    for (const auto& row : pastes) {
        folder->setText("before");
        folder->selectAll();
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); })) << row.name;
        QApplication::clipboard()->setText(row.pasted);
        QTest::keyClick(folder, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(folder->text().toStdString(), row.then.toStdString()) << row.name;
        EXPECT_EQ((QToolTip::isVisible() ? QToolTip::text() : QString()).toStdString(),
                  row.said.toStdString())
            << row.name;
    }
}

// Refused as it is left, typed text stays for the user to mend.
TEST(window, leaving_the_folder_field_never_empties_it) {
    shown_window app;
    QLineEdit* folder = app.form().folder_var;
    app.focus(folder);
    folder->clear();
    QTest::keyClicks(folder, "smb://server/share");
    app.focus(app.form().name_pattern_entry);
    EXPECT_EQ(folder->text(), "smb://server/share");
    EXPECT_TRUE(QToolTip::text().startsWith("'smb://server/share' is the address of something "
                                            "other than a folder"))
        << QToolTip::text().toStdString();
}

// A folder dropped on the pattern field is the batch's folder, as it would be on the folder
// field; the pattern field keeps its hint.
TEST(window, a_folder_dropped_on_the_pattern_field_goes_to_the_folder_field) {
    temp_folder out;
    shown_window app;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(out.str()))});
    EXPECT_TRUE(dropped(app.form().name_pattern_entry, data));
    EXPECT_EQ(utf8_path(app.form().folder_var->text().toStdString()).lexically_normal(),
              out.path.lexically_normal());
    EXPECT_EQ(app.form().name_pattern_entry->text(), hint);
    EXPECT_TRUE(is_grey(app.pattern_colour()));
}

} // namespace

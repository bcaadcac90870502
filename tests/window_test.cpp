#include "generator_window.h"
#include "start_gui.h"
#include "temp_folder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace {

const QString hint = QString::fromUtf8(placeholder_text.data(), placeholder_text.size());

// The real window, shown and active, with dialogs that record instead of blocking.
struct shown_window {
    std::vector<message> messages;
    // Whether a progress dialog was still there when each message was shown.
    std::vector<bool> progress_left;
    QString folder_choice;
    int chooser_opened = 0;
    std::chrono::milliseconds progress_delay;
    generator_window w = build_window({
        [this](QWidget* parent, const message& shown) {
            messages.push_back(shown);
            progress_left.push_back(!parent->findChildren<QProgressDialog*>().isEmpty());
        },
        [this](QWidget*) {
            ++chooser_opened;
            return folder_choice;
        },
        progress_delay,
    });

    explicit shown_window(std::chrono::milliseconds delay = std::chrono::milliseconds(500))
        : progress_delay(delay) {
        w.root->show();
        w.root->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.root.get()));
    }
    form_fields& form() { return w.form; }
    QColor pattern_colour() { return form().name_pattern_entry->palette().color(QPalette::Text); }
    void focus(QWidget* field) {
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(field->hasFocus());
    }
};

TEST(window, starts_with_the_defaults) {
    shown_window app;
    EXPECT_EQ(app.w.root->windowTitle(), "Quelbrant");
    EXPECT_EQ(app.form().num_files_var->text(), "20");
    EXPECT_EQ(app.form().folder_var->text(), "");
    EXPECT_EQ(app.form().name_pattern_entry->text(), hint);
    EXPECT_EQ(app.pattern_colour(), QColor("grey"));
    EXPECT_EQ(app.form().min_size_var->text(), "1");
    EXPECT_EQ(app.form().max_size_var->text(), "10");
    EXPECT_FALSE(app.w.root->windowIcon().isNull());

    QComboBox* ext = app.form().ext_selector;
    EXPECT_EQ(ext->currentText(), "Random");
    QStringList entries;
    for (int i = 0; i < ext->count(); ++i)
        entries << ext->itemText(i);
    EXPECT_EQ(entries,
              QStringList({"Random", "zip", "exe", "txt", "py", "pdf", "mp4", "mp3", "png"}));
    EXPECT_FALSE(ext->isEditable());
    app.focus(ext);
    QTest::keyClicks(ext, "abc");
    EXPECT_TRUE(entries.contains(ext->currentText()));
}

TEST(window, pattern_hint_comes_and_goes_with_focus) {
    shown_window app;
    QLineEdit* pattern = app.form().name_pattern_entry;

    app.focus(pattern);
    EXPECT_EQ(pattern->text(), "");
    EXPECT_EQ(app.pattern_colour(), QColor("black"));
    app.focus(app.form().num_files_var);
    EXPECT_EQ(pattern->text(), hint);
    EXPECT_EQ(app.pattern_colour(), QColor("grey"));

    app.focus(pattern);
    QTest::keyClicks(pattern, "doc-{i}");
    app.focus(app.form().num_files_var);
    app.focus(pattern);
    EXPECT_EQ(pattern->text(), "doc-{i}");
    EXPECT_EQ(app.pattern_colour(), QColor("black"));

    pattern->clear();
    app.focus(app.form().folder_var);
    EXPECT_EQ(pattern->text(), hint);
    EXPECT_EQ(app.pattern_colour(), QColor("grey"));
}

TEST(window, browse_replaces_the_folder_only_when_one_is_chosen) {
    shown_window app;
    app.form().folder_var->setText("/typed/before");
    QTest::mouseClick(app.w.browse_button, Qt::LeftButton);
    EXPECT_EQ(app.chooser_opened, 1);
    EXPECT_EQ(app.form().folder_var->text(), "/typed/before");

    app.folder_choice = "/chosen/folder";
    QTest::mouseClick(app.w.browse_button, Qt::LeftButton);
    EXPECT_EQ(app.form().folder_var->text(), "/chosen/folder");
}

TEST(window, generate_writes_the_batch_and_shows_one_message) {
    temp_folder out;
    shown_window app;
    app.form().num_files_var->setText("3");
    app.form().folder_var->setText(QString::fromStdString(out.str()));
    app.form().min_size_var->setText("0");
    app.form().max_size_var->setText("0");
    app.form().ext_selector->setCurrentText("mp3");

    int progress_shown = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        progress_shown += app.w.root->findChildren<QProgressDialog*>().size();
    });
    watch.start(0);
    QTest::mouseClick(app.w.generate_button, Qt::LeftButton);
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(progress_shown, 0) << "a short batch shows no progress";
    EXPECT_FALSE(app.progress_left[0]);
    EXPECT_EQ(app.messages[0].kind, message_kind::information);
    EXPECT_EQ(app.messages[0].title, "Success");
    EXPECT_EQ(app.messages[0].text, "3 files generated in " + out.str());
    EXPECT_EQ(out.names(), (std::set<std::string>{"1.mp3", "2.mp3", "3.mp3"}));
    EXPECT_EQ(app.form().num_files_var->text(), "3");
    EXPECT_EQ(app.form().name_pattern_entry->text(), hint);

    app.form().folder_var->clear();
    QTest::mouseClick(app.w.generate_button, Qt::LeftButton);
    ASSERT_EQ(app.messages.size(), 2u);
    EXPECT_EQ(app.messages[1].kind, message_kind::error);
    EXPECT_EQ(app.messages[1].title, "Error");
    EXPECT_EQ(app.messages[1].text, "Please select a folder.");
}

TEST(window, long_batch_shows_progress_and_cancel_keeps_the_complete_files) {
    temp_folder out;
    shown_window app(std::chrono::milliseconds(0));
    app.form().num_files_var->setText("200");
    app.form().folder_var->setText(QString::fromStdString(out.str()));
    app.form().min_size_var->setText("1");
    app.form().max_size_var->setText("1");
    app.form().ext_selector->setCurrentText("zip");

    // Runs inside the batch, on the events its progress dialog lets through.
    QProgressDialog* seen = nullptr;
    bool was_modal = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, &user, [&] {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!dialog || out.names().size() < 3)
            return;
        seen = dialog;
        was_modal = dialog->isModal() && dialog->parentWidget() == app.w.root.get();
        // A second press while the batch runs must not start another one.
        app.w.generate_button->click();
        auto* cancel = dialog->findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), "Cancel");
        QTest::mouseClick(cancel, Qt::LeftButton);
        user.stop();
    });
    user.start(0);
    QTest::mouseClick(app.w.generate_button, Qt::LeftButton);

    ASSERT_TRUE(seen);
    EXPECT_TRUE(was_modal);
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_FALSE(app.progress_left[0]);
    const std::size_t complete = out.names().size();
    EXPECT_GE(complete, 2u); // the third may have been the one being written
    EXPECT_LT(complete, 200u);
    EXPECT_EQ(app.messages[0].kind, message_kind::information);
    EXPECT_EQ(app.messages[0].title, "Cancelled");
    EXPECT_EQ(app.messages[0].text,
              std::to_string(complete) + " of 200 files generated in " + out.str());
    for (const auto& name : out.names())
        EXPECT_EQ(std::filesystem::file_size(out.path / name), 1'048'576u) << name;
    EXPECT_EQ(app.form().num_files_var->text(), "200");

    // The window is ready for the next press.
    temp_folder next;
    app.form().num_files_var->setText("2");
    app.form().folder_var->setText(QString::fromStdString(next.str()));
    QTest::mouseClick(app.w.generate_button, Qt::LeftButton);
    ASSERT_EQ(app.messages.size(), 2u);
    EXPECT_EQ(app.messages[1].text, "2 files generated in " + next.str());
}

// Runs in a temporary working directory, where the window looks for its icon file.
struct in_temp_directory {
    temp_folder folder;
    std::filesystem::path previous = std::filesystem::current_path();
    in_temp_directory() { std::filesystem::current_path(folder.path); }
    ~in_temp_directory() { std::filesystem::current_path(previous); }
};

QRgb icon_centre(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage().pixel(16, 16);
}

TEST(window, icon_comes_from_the_icon_file_or_falls_back_to_its_own) {
    in_temp_directory cwd;
    const QRgb own = icon_centre(build_window().root->windowIcon());

    std::ofstream("myicon.ico") << "not an icon";
    EXPECT_EQ(icon_centre(build_window().root->windowIcon()), own);

    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save("myicon.ico", "ico"));
    EXPECT_EQ(icon_centre(build_window().root->windowIcon()), QColor(Qt::red).rgba());
}

TEST(window, centring_halves_each_size_before_subtracting) {
    EXPECT_EQ(centred_position({451, 355}, {800, 600}), QPoint(175, 123));
    EXPECT_EQ(centred_position({800, 600}, {800, 600}), QPoint(0, 0));
    EXPECT_EQ(centred_position({1, 1}, {3, 3}), QPoint(1, 1));

    const generator_window w = build_window();
    centre_on_screen(w.root.get());
    const QSize screen = w.root->screen()->size();
    EXPECT_EQ(w.root->size(), w.root->sizeHint());
    EXPECT_EQ(w.root->pos(), QPoint(screen.width() / 2 - w.root->width() / 2,
                                    screen.height() / 2 - w.root->height() / 2));
}

} // namespace

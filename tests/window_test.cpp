// The window as a user meets it: its defaults, the pattern's hint, Browse, a press and its
#include "shown_window.h"
#include "start_gui.h"
#include "temp_folder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// The hint is the pattern field's real text, not a Qt placeholder, so text() returns it. Only its
// grey colour tells it from typed text, which is why the colour is checked along with the words.
TEST(window, starts_with_the_defaults) {
    shown_window app;
    EXPECT_EQ(app.w.root->windowTitle(), "Quelbrant");
    EXPECT_EQ(app.form().num_files_var->text(), "20");
    EXPECT_EQ(app.form().folder_var->text(), "");
    EXPECT_EQ(app.form().name_pattern_entry->text(), hint);
    EXPECT_TRUE(is_grey(app.pattern_colour())) << app.pattern_colour().name().toStdString();
    EXPECT_EQ(app.text_colour(), QApplication::palette().color(QPalette::Text));
    EXPECT_EQ(app.form().min_size_var->text(), "1");
    EXPECT_EQ(app.form().max_size_var->text(), "10");
    EXPECT_FALSE(app.w.root->windowIcon().isNull());

    QComboBox* ext = app.form().ext_selector;
    EXPECT_EQ(ext->currentText(), "Random");
    QStringList entries;
    for (int i = 0; i < ext->count(); ++i)
        entries << ext->itemText(i);
    // The order counts as well as the names: the Return test further down expects one step down
    // from "Random" to land on "zip".
    EXPECT_EQ(entries,
              QStringList({"Random", "zip", "exe", "txt", "py", "pdf", "mp4", "mp3", "png"}));
    EXPECT_FALSE(ext->isEditable());
    app.focus(ext);
    // Keys typed into a drop-down that cannot be edited may at most choose another entry. The
    // check is therefore that the text is still one of the entries, not that it stayed the same.
    QTest::keyClicks(ext, "abc");
    EXPECT_TRUE(entries.contains(ext->currentText()));
}

TEST(window, typing_a_number_first_replaces_the_default_count) {
    shown_window app;
    ASSERT_EQ(QApplication::focusWidget(), app.form().num_files_var);
    // The selection is what makes the next key replace the default. Without it, a 5 typed after
    // the "20" would give 205 files.
    EXPECT_EQ(app.form().num_files_var->selectedText(), "20");
    QTest::keyClicks(app.form().num_files_var, "5");
    EXPECT_EQ(app.form().num_files_var->text(), "5");
}

// The line under the form follows the form as it is typed, and names a pattern taken as it stands
// before any press.
TEST(window, the_line_under_the_form_says_what_a_press_would_make) {
    temp_folder out;
    shown_window app;
    app.fill("40", out.str(), "1", "1", "zip");
    app.focus(app.form().name_pattern_entry);
    QTest::keyClicks(app.form().name_pattern_entry, "clip-{i!r}");
    const QString expected = QString::fromStdString(out.str()) +
                             "/clip-{i!r}1.zip \u2026 clip-{i!r}40.zip\n'clip-{i!r}' has no "
                             "plain {i}, so it is taken as it stands, with the number after it.";
    // The line may follow the typing with a delay, so this polls until the wording is there or the
    // time is up. The accessible name is compared for the full wording, and the visible text only
    // for its line breaks: two of them make three lines.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return app.w.preview_line->accessibleName() == "Preview: " + expected; },
        until_it_happens))
        << app.w.preview_line->accessibleName().toStdString();
    EXPECT_LE(app.w.preview_line->text().count('\n'), 2) << "at most three lines";
    EXPECT_TRUE(app.messages.empty()) << "nothing was pressed";
    EXPECT_TRUE(out.names().empty()) << "nothing was made";
}

TEST(window, pattern_hint_comes_and_goes_with_focus) {
    shown_window app;
    QLineEdit* pattern = app.form().name_pattern_entry;

    app.focus(pattern);
    EXPECT_EQ(pattern->text(), "");
    EXPECT_EQ(app.pattern_colour(), app.text_colour());
    // Leaving the field empty brings the hint back, and its grey with it. Any typed text must
    // survive the same change of focus.
    app.focus(app.form().num_files_var);
    EXPECT_EQ(pattern->text(), hint);
    EXPECT_TRUE(is_grey(app.pattern_colour()));

    app.focus(pattern);
    QTest::keyClicks(pattern, "doc-{i}");
    app.focus(app.form().num_files_var);
    EXPECT_EQ(app.pattern_colour(), app.text_colour()) << "typed text stays in the text colour";
    app.focus(pattern);
    EXPECT_EQ(pattern->text(), "doc-{i}");
    EXPECT_EQ(app.pattern_colour(), app.text_colour());

    // The pattern field still has the focus here, so the hint can only return with the next change
    // of focus, once the typed text is gone.
    pattern->clear();
    app.focus(app.form().folder_var);
    EXPECT_EQ(pattern->text(), hint);
    EXPECT_TRUE(is_grey(app.pattern_colour()));
}

TEST(window, browse_replaces_the_folder_only_when_one_is_chosen) {
    shown_window app;
    app.form().folder_var->setText("/typed/before");
    // No folder_choice is set yet, so this first click opens the chooser without a folder to take,
    // and the typed path must stay.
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
    app.fill("3", out.str(), "0", "0", "mp3");

    int progress_shown = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        // Adding up what each tick finds, rather than looking once at the end, also catches a
        // dialog that is gone again before the click returns.
        progress_shown += app.w.root->findChildren<QProgressDialog*>().size();
    });
    watch.start(0);
    // The click returns only when the batch has ended and its message was given, so the messages
    // can be read straight after it, with no waiting.
    QTest::mouseClick(app.w.generate_button, Qt::LeftButton);
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(progress_shown, 0) << "a short batch shows no progress";
    EXPECT_FALSE(app.progress_left[0]);
    EXPECT_EQ(app.messages[0].kind, message_kind::information);
    EXPECT_EQ(app.messages[0].title, "Success");
    EXPECT_EQ(app.messages[0].text, "3 files generated in " + out.str());
    // The hint left in the pattern field counts as no pattern: the names are the bare numbers with
    // the extension.
    EXPECT_EQ(out.names(), (std::set<std::string>{"1.mp3", "2.mp3", "3.mp3"}));
    EXPECT_EQ(app.form().num_files_var->text(), "3");
    EXPECT_EQ(app.form().name_pattern_entry->text(), hint);

    // Messages pile up over the presses, so the second press is read at index 1.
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
    // Long enough that Cancel comes while the batch runs, on a fast disk of a busy machine too.
    app.fill("1000", out.str(), "1", "1", "zip");
    // The progress label writes numbers as the locale does, 1,000 in an English one, while the
    // closing message has a plain 1000. The same string serves for files and megabytes, since 1000
    // files of 1 MB each make 1000 MB.
    const QString thousand = QLocale().toString(1000);

    // Runs on the window's thread while the batch runs on its own.
    QProgressDialog* seen = nullptr;
    bool form_disabled = false, fixed_width_centred = false, label_told = false, bar_named = false;
    int first_width = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, &user, [&] {
        const auto dialogs = app.w.root->findChildren<QProgressDialog*>();
        QProgressDialog* dialog = dialogs.isEmpty() ? nullptr : dialogs.front();
        // Keeps the width of the dialog as first seen. Comparing it some files later shows that
        // the changing label does not resize the dialog.
        if (dialog && !first_width)
            first_width = dialog->width();
        if (!dialog || out.names().size() < 3)
            return;
        seen = dialog;
        const QString told = dialog->findChild<QLabel*>()->text();
        label_told = told.contains(" of " + thousand + " files done\n") &&
                     told.contains(" of " + thousand + " MB written\n") &&
                     told.contains("\nWriting ");
        const auto* bar = dialog->findChild<QProgressBar*>();
        bar_named = bar && bar->accessibleName() == "Batch progress";
        form_disabled = !app.form().num_files_var->isEnabled() &&
                        !app.form().ext_selector->isEnabled() &&
                        !app.w.generate_button->isEnabled() && dialog->isEnabled();
        const QRect window = app.w.root->frameGeometry(), shown = dialog->frameGeometry();
        fixed_width_centred = dialog->minimumWidth() == dialog->maximumWidth() &&
                              dialog->width() == first_width &&
                              std::abs(shown.center().x() - window.center().x()) <= 1;
        // A second press while the batch runs must not start another one.
        app.w.generate_button->click();
        auto* cancel = dialog->findChild<QPushButton*>();
        // A failed ASSERT in here leaves only this callback, not the test, so the checks after the
        // click still run.
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), "Cancel");
        EXPECT_EQ(dialog->windowTitle(), "Generating files \u2014 Quelbrant");
        QTest::mouseClick(cancel, Qt::LeftButton);
        user.stop();
    });
    // The timer must run before the click, because the click does not return until the batch is
    // over. At interval 0 it fires whenever the event loop has nothing else waiting.
    user.start(0);
    QTest::mouseClick(app.w.generate_button, Qt::LeftButton);

    // Set only on the tick that found both the dialog and three files, so a null here means the
    // flags below were never worked out. The pointer is not followed: the dialog may be gone by
    // now.
    ASSERT_TRUE(seen);
    EXPECT_TRUE(form_disabled) << "the form cannot be used while the batch runs";
    EXPECT_TRUE(fixed_width_centred);
    EXPECT_TRUE(label_told) << "the count, the amount and the file being written";
    EXPECT_TRUE(bar_named) << "screen readers can name the bar";
    EXPECT_TRUE(app.form().num_files_var->isEnabled() && app.w.generate_button->isEnabled());
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_FALSE(app.progress_left[0]);
    const std::size_t complete = out.names().size();
    EXPECT_GE(complete, 2u); // the third may have been the one being written
    EXPECT_LT(complete, 1000u);
    EXPECT_EQ(app.messages[0].kind, message_kind::information);
    EXPECT_EQ(app.messages[0].title, "Cancelled");
    EXPECT_EQ(app.messages[0].text,
              std::to_string(complete) + " of 1000 files generated in " + out.str());
    // 1 MiB is 1024 * 1024 = 1,048,576 bytes. A file cut short by the Cancel would fail here, so
    // the count in the message is of whole files only.
    for (const auto& name : out.names())
        EXPECT_EQ(std::filesystem::file_size(out.path / name), 1'048'576u) << name;
    EXPECT_EQ(app.form().num_files_var->text(), "1000");

    // The window is ready for the next press.
    temp_folder next;
    // Only the count and the folder change. The sizes and the extension are still those of the
    // cancelled batch, as the form keeps what was filled in.
    app.form().num_files_var->setText("2");
    app.form().folder_var->setText(QString::fromStdString(next.str()));
    QTest::mouseClick(app.w.generate_button, Qt::LeftButton);
    ASSERT_EQ(app.messages.size(), 2u);
    EXPECT_EQ(app.messages[1].text, "2 files generated in " + next.str());
}

TEST(window, return_in_a_field_or_on_the_button_presses_generate_once) {
    temp_folder out;
    shown_window app;
    const form_fields& f = app.form();
    // A batch of 0 files writes nothing and still gives one message, so the number of messages is
    // the number of presses. Comparing for equality after each key also catches a key that presses
    // twice.
    app.fill("0", out.str(), "1", "10", "Random");
    std::size_t pressed = 0;
    for (QLineEdit* field :
         {f.num_files_var, f.folder_var, f.name_pattern_entry, f.min_size_var, f.max_size_var}) {
        app.focus(field);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(app.messages.size(), ++pressed) << field->accessibleName().toStdString();
    }
    app.focus(f.ext_selector);
    QTest::keyClick(f.ext_selector, Qt::Key_Return);
    EXPECT_EQ(app.messages.size(), ++pressed) << "Return in the drop-down";
    // With its list open, Return chooses from the list.
    f.ext_selector->showPopup();
    // The list is a window of its own and must be on screen before it is sent keys.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.ext_selector->view()->window(), until_it_happens));
    QTest::keyClick(f.ext_selector->view(), Qt::Key_Down);
    QTest::keyClick(f.ext_selector->view(), Qt::Key_Return);
    EXPECT_EQ(f.ext_selector->currentText(), "zip");
    EXPECT_EQ(app.messages.size(), pressed) << "Return in the open list";
    app.focus(app.w.generate_button);
    QTest::keyClick(app.w.generate_button, Qt::Key_Return);
    EXPECT_EQ(app.messages.size(), ++pressed) << "Return on the button";
    // Qt has separate key codes for Return and for the keypad's Enter, so the button needs a check
    // for each.
    QTest::keyClick(app.w.generate_button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(app.messages.size(), ++pressed) << "Enter on the button";
    // Its mnemonic presses it from a field too, and types nothing there.
    app.focus(f.num_files_var);
    QTest::keyClick(f.num_files_var, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(f.num_files_var->text(), "0");
    // A mnemonic shows the button pressed for a moment before it clicks.
    ++pressed;
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.messages.size() == pressed; }, until_it_happens))
        << "Alt+G";
    ASSERT_EQ(app.messages.size(), pressed);
    for (const message& shown : app.messages)
        EXPECT_EQ(shown.text, "0 files generated in " + out.str());

    app.focus(app.w.browse_button);
    // On Browse, Return belongs to that button: the chooser opens and no batch starts.
    QTest::keyClick(app.w.browse_button, Qt::Key_Return);
    EXPECT_EQ(app.chooser_opened, 1);
    EXPECT_EQ(app.messages.size(), pressed);

    QTest::keyClick(app.w.root.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(app.w.root->isVisible()) << "Ctrl+Q closes the window when no batch runs";
}

// Runs in a temporary working directory, where the window looks for its icon file.
struct in_temp_directory {
    temp_folder folder;
    // Initialised before the constructor's body changes the directory, so it holds the old one.
    // The destructor's body goes back there before the folder member is destroyed, as Windows will
    // not remove a directory that is in use as the current one.
    std::filesystem::path previous = std::filesystem::current_path();
    in_temp_directory() { std::filesystem::current_path(folder.path); }
    ~in_temp_directory() { std::filesystem::current_path(previous); }
};

QRgb icon_centre(const QIcon& icon) {
    // One pixel from the middle stands for the whole icon, enough to tell the window's own icon
    // from a plain red one.
    return icon.pixmap(32, 32).toImage().pixel(16, 16);
}

TEST(window, icon_comes_from_the_icon_file_or_falls_back_to_its_own) {
    in_temp_directory cwd;
    // Taken while the directory has no icon file yet, as the measure for the fallback below.
    const QRgb own = icon_centre(build_window().root->windowIcon());

    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // next window is built.
    std::ofstream("myicon.ico") << "not an icon";
    EXPECT_EQ(icon_centre(build_window().root->windowIcon()), own);

    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save("myicon.ico", "ico"));
    EXPECT_EQ(icon_centre(build_window().root->windowIcon()), QColor(Qt::red).rgba());
}

TEST(window, centring_halves_each_size_before_subtracting) {
    // Worked out by hand: 800 / 2 - 451 / 2 = 400 - 225, 600 / 2 - 355 / 2 = 300 - 177.
    EXPECT_EQ(centred_position({451, 355}, {0, 0, 800, 600}), QPoint(175, 123));
    EXPECT_EQ(centred_position({800, 600}, {0, 0, 800, 600}), QPoint(0, 0));
    // 3 / 2 - 1 / 2 = 1 - 0. In the first case the order of the steps shows: subtracting first
    // would give (800 - 451) / 2 = 174 instead of 175.
    EXPECT_EQ(centred_position({1, 1}, {0, 0, 3, 3}), QPoint(1, 1));
    // 1920 / 2 - 451 / 2 = 960 - 225, 1080 / 2 - 355 / 2 = 540 - 177.
    EXPECT_EQ(centred_position({451, 355}, {0, 0, 1920, 1080}), QPoint(735, 363));
    // The same window on a second monitor, to the right of the first and lower: from its corner.
    EXPECT_EQ(centred_position({451, 355}, {1920, 200, 1280, 1024}), QPoint(1920 + 415, 200 + 335));

    const generator_window w = build_window();
    centre_on_screen(w.root.get());
    const QRect screen = w.root->screen()->geometry();
    EXPECT_EQ(w.root->size(), w.root->sizeHint());
    const QPoint off = w.root->geometry().center() - screen.center();
    // Whole pixels allow a difference of one. A window 451 wide at 175 covers 175 to 625, with its
    // middle at 400, while a screen 800 wide covers 0 to 799, with its middle at 399.
    EXPECT_LE(std::abs(off.x()), 1) << "the window's middle is the screen's";
    EXPECT_LE(std::abs(off.y()), 1) << "the window's middle is the screen's";
}

} // namespace

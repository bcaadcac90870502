#include "generator_window.h"
#include "shown_window.h"
#include "start_gui.h"
#include "temp_folder.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

// What the desktop was asked to open.
struct opened_urls : QObject {
    Q_OBJECT
  public slots:
    void open(const QUrl& url) { urls << url; }

  public:
    QList<QUrl> urls;
};

namespace {

const QString hint = QString::fromUtf8(placeholder_text.data(), placeholder_text.size());

// A grey: no hue, neither near black nor near white.
bool is_grey(QColor colour) {
    return colour.red() == colour.green() && colour.green() == colour.blue() && colour.red() > 80 &&
           colour.red() < 180;
}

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
    EXPECT_EQ(entries,
              QStringList({"Random", "zip", "exe", "txt", "py", "pdf", "mp4", "mp3", "png"}));
    EXPECT_FALSE(ext->isEditable());
    app.focus(ext);
    QTest::keyClicks(ext, "abc");
    EXPECT_TRUE(entries.contains(ext->currentText()));
}

TEST(window, typing_a_number_first_replaces_the_default_count) {
    shown_window app;
    ASSERT_EQ(QApplication::focusWidget(), app.form().num_files_var);
    EXPECT_EQ(app.form().num_files_var->selectedText(), "20");
    QTest::keyClicks(app.form().num_files_var, "5");
    EXPECT_EQ(app.form().num_files_var->text(), "5");
}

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

    pattern->clear();
    app.focus(app.form().folder_var);
    EXPECT_EQ(pattern->text(), hint);
    EXPECT_TRUE(is_grey(app.pattern_colour()));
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
    app.fill("3", out.str(), "0", "0", "mp3");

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
    // Long enough that Cancel comes while the batch runs, on a fast disk of a busy machine too.
    app.fill("1000", out.str(), "1", "1", "zip");
    const QString thousand = QLocale().toString(1000);

    // Runs on the window's thread while the batch runs on its own.
    QProgressDialog* seen = nullptr;
    bool form_disabled = false, fixed_width_centred = false, label_told = false, bar_named = false;
    int first_width = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, &user, [&] {
        const auto dialogs = app.w.root->findChildren<QProgressDialog*>();
        QProgressDialog* dialog = dialogs.isEmpty() ? nullptr : dialogs.front();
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
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), "Cancel");
        EXPECT_EQ(dialog->windowTitle(), "Generating files \u2014 Quelbrant");
        QTest::mouseClick(cancel, Qt::LeftButton);
        user.stop();
    });
    user.start(0);
    QTest::mouseClick(app.w.generate_button, Qt::LeftButton);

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
    for (const auto& name : out.names())
        EXPECT_EQ(std::filesystem::file_size(out.path / name), 1'048'576u) << name;
    EXPECT_EQ(app.form().num_files_var->text(), "1000");

    // The window is ready for the next press.
    temp_folder next;
    app.form().num_files_var->setText("2");
    app.form().folder_var->setText(QString::fromStdString(next.str()));
    QTest::mouseClick(app.w.generate_button, Qt::LeftButton);
    ASSERT_EQ(app.messages.size(), 2u);
    EXPECT_EQ(app.messages[1].text, "2 files generated in " + next.str());
}

// Relative luminance and contrast ratio, as the web's accessibility guidelines define them.
double luminance(QColor colour) {
    auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast between the field's base and what it draws inside its frame.
double drawn_contrast(QLineEdit* field) {
    const QImage image = field->grab().toImage();
    const QColor base = field->palette().color(QPalette::Base);
    double strongest = 1;
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 4; x < image.width() - 4; ++x)
            strongest = std::max(strongest, contrast(image.pixelColor(x, y), base));
    return strongest;
}

// A dark theme as applications often set one: the light palette with its main colours replaced.
QPalette dark_palette() {
    QPalette dark = QApplication::palette();
    for (const auto& [role, colour] : {std::pair{QPalette::Window, "#2d2d2d"},
                                       {QPalette::WindowText, "#ffffff"},
                                       {QPalette::Base, "#1e1e1e"},
                                       {QPalette::AlternateBase, "#262626"},
                                       {QPalette::Text, "#ffffff"},
                                       {QPalette::Button, "#353535"},
                                       {QPalette::ButtonText, "#ffffff"}})
        dark.setColor(role, QColor(colour));
    return dark;
}

TEST(window, typed_text_and_hint_stay_readable_in_light_and_dark_themes) {
    shown_window app;
    QLineEdit* pattern = app.form().name_pattern_entry;
    const QPalette light = QApplication::palette();
    // The theme changes while the program runs, and back.
    for (const QPalette& theme : {light, dark_palette(), light}) {
        QApplication::setPalette(theme);
        const std::string name = theme == light ? "light" : "dark";
        ASSERT_EQ(pattern->text(), hint);
        EXPECT_GE(drawn_contrast(pattern), 2.5) << "hint, " << name;
        app.focus(pattern);
        QTest::keyClicks(pattern, "doc-{i}");
        app.focus(app.form().num_files_var);
        EXPECT_GE(drawn_contrast(pattern), 4.5) << "typed text, " << name;
        pattern->clear();
        app.focus(pattern);
        app.focus(app.form().num_files_var);
    }
    QApplication::setPalette(light);
}

TEST(window, screen_readers_hear_each_fields_name_and_labels_lead_to_their_fields) {
    shown_window app;
    const form_fields& f = app.form();
    const std::pair<QWidget*, QString> fields[] = {
        {f.num_files_var, "Number of files"},        {f.folder_var, "Target folder"},
        {f.name_pattern_entry, "File name pattern"}, {f.min_size_var, "Min size (MB)"},
        {f.max_size_var, "Max size (MB)"},           {f.ext_selector, "Extension type"},
    };
    const auto labels = app.w.root->findChildren<QLabel*>();
    for (const auto& [field, name] : fields) {
        // Some platforms read a drop-down's name from its label, the one it is labelled by.
        EXPECT_EQ(field->accessibleName(), name);
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(heard);
        if (field != f.ext_selector) {
            EXPECT_EQ(heard->text(QAccessible::Name), name);
        }
        const auto labelled_by = heard->relations(QAccessible::Label);
        ASSERT_EQ(labelled_by.size(), 1) << name.toStdString();
        EXPECT_EQ(labelled_by.front().first->text(QAccessible::Name).remove('&'), name + ":");
        const auto label = std::find_if(labels.begin(), labels.end(),
                                        [&](QLabel* l) { return l->buddy() == field; });
        ASSERT_NE(label, labels.end()) << name.toStdString();
        app.focus(app.w.generate_button);
        QTest::mouseClick(*label, Qt::LeftButton);
        EXPECT_TRUE(field->hasFocus()) << "a click on the label of " << name.toStdString();
        app.focus(app.w.generate_button);
        const QString text = (*label)->text();
        const QChar mnemonic = text.at(text.indexOf('&') + 1);
        QTest::keyClick(app.w.root.get(), mnemonic.toLatin1(), Qt::AltModifier);
        EXPECT_TRUE(field->hasFocus()) << "Alt+" << mnemonic.toLatin1();
        EXPECT_EQ((*label)->text().remove('&'), name + ":") << "the text shown stays";
    }
    QLineEdit* pattern = f.name_pattern_entry;
    app.focus(pattern);
    EXPECT_EQ(pattern->text(), "");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(pattern)->text(QAccessible::Description), hint);
}

// A screen reader reads a field's text run by run of its attributes: each run is the whole
// text, so that "20" is read as 20, and the caret, the selection and editing are the field's.
TEST(window, screen_readers_read_each_fields_text_whole) {
    shown_window app;
    const form_fields& f = app.form();
    f.folder_var->setText("/tmp/out");
    for (QLineEdit* field :
         {f.num_files_var, f.folder_var, f.name_pattern_entry, f.min_size_var, f.max_size_var}) {
        const std::string name = field->accessibleName().toStdString();
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(heard && heard->textInterface()) << name;
        QAccessibleTextInterface* text = heard->textInterface();
        const int count = static_cast<int>(field->text().size());
        EXPECT_EQ(text->characterCount(), count) << name;
        EXPECT_EQ(text->text(0, count), field->text()) << name;
        EXPECT_EQ(heard->text(QAccessible::Value), field->text()) << name;
        EXPECT_EQ(heard->role(), QAccessible::EditableText) << name;
        EXPECT_TRUE(heard->state().editable) << name;
        for (const int offset : {0, count / 2, count - 1}) {
            int start = -1, end = -1;
            text->attributes(offset, &start, &end);
            EXPECT_EQ(std::pair(start, end), std::pair(0, count)) << name << " at " << offset;
        }
        field->setSelection(0, count);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        EXPECT_EQ(std::pair(start, end), std::pair(0, count)) << name;
        EXPECT_EQ(text->cursorPosition(), field->cursorPosition()) << name;
        EXPECT_FALSE(text->characterRect(0).isEmpty()) << name;
    }
    QAccessibleEditableTextInterface* editing =
        QAccessible::queryAccessibleInterface(f.num_files_var)->editableTextInterface();
    ASSERT_TRUE(editing);
    editing->replaceText(0, 2, "35");
    EXPECT_EQ(f.num_files_var->text(), "35");
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(f.name_pattern_entry)->text(QAccessible::Description),
        hint);
}

// What screen readers get through Qt's accessibility, which AT-SPI and UI Automation pass on.
TEST(window, screen_readers_get_the_window_as_a_frame_and_the_drop_downs_value) {
    shown_window app;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(app.w.root.get())->role(), QAccessible::Window);
    QComboBox* ext = app.form().ext_selector;
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(ext);
    EXPECT_EQ(heard->text(QAccessible::Value), "Random");
    ext->setCurrentText("pdf");
    EXPECT_EQ(heard->text(QAccessible::Value), "pdf");
    // Orca 43 reads a drop-down's value from its text, and speaks the text put in as the value
    // changes when that text is the selected one.
    QAccessibleTextInterface* text = heard->textInterface();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(0, text->characterCount()), "pdf");
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(0, 3));
    ASSERT_TRUE(heard->actionInterface());
    EXPECT_TRUE(heard->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::showMenuAction()));
    heard->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(ext->view()->isVisible());
    ext->hidePopup();
}

TEST(window, return_in_a_field_or_on_the_button_presses_generate_once) {
    temp_folder out;
    shown_window app;
    const form_fields& f = app.form();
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.ext_selector->view()->window(), until_it_happens));
    QTest::keyClick(f.ext_selector->view(), Qt::Key_Down);
    QTest::keyClick(f.ext_selector->view(), Qt::Key_Return);
    EXPECT_EQ(f.ext_selector->currentText(), "zip");
    EXPECT_EQ(app.messages.size(), pressed) << "Return in the open list";
    app.focus(app.w.generate_button);
    QTest::keyClick(app.w.generate_button, Qt::Key_Return);
    EXPECT_EQ(app.messages.size(), ++pressed) << "Return on the button";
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
    QTest::keyClick(app.w.browse_button, Qt::Key_Return);
    EXPECT_EQ(app.chooser_opened, 1);
    EXPECT_EQ(app.messages.size(), pressed);

    QTest::keyClick(app.w.root.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(app.w.root->isVisible()) << "Ctrl+Q closes the window when no batch runs";
}

// Shows a message box over a window of its own and runs check on the box while it is open;
// returns whether check ran.
template <typename Check>
bool while_open(const message& shown, const Check& check) {
    QWidget parent;
    parent.show();
    bool checked = false;
    QTimer::singleShot(0, &parent, [&] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            check(box);
            checked = true;
            box->accept();
        }
    });
    show_message_box(&parent, shown);
    return checked;
}

TEST(window, a_message_box_is_announced_with_its_text_and_shows_its_summary) {
    const message shown{message_kind::information, "Success", "3 files generated in /out",
                        "6 MB written in 0.1 s, 60.0 MB/s."};
    EXPECT_TRUE(while_open(shown, [](QDialog* box) {
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(box);
        EXPECT_EQ(heard->text(QAccessible::Name), "Success");
        EXPECT_EQ(heard->text(QAccessible::Description),
                  "3 files generated in /out\n6 MB written in 0.1 s, 60.0 MB/s.");
        QStringList texts;
        for (const QTextEdit* view : box->findChildren<QTextEdit*>())
            texts << view->toPlainText();
        EXPECT_EQ(texts,
                  QStringList({"3 files generated in /out", "6 MB written in 0.1 s, 60.0 MB/s."}));
    }));
}

TEST(window, message_text_wraps_inside_a_long_name_and_can_be_copied) {
    const std::string text =
        "Cannot create '" + std::string(245, 'a') + "/1.txt': No such file or directory";
    EXPECT_TRUE(while_open({message_kind::error, "Error", text}, [&](QDialog* box) {
        auto* view = box->findChild<QTextEdit*>();
        ASSERT_TRUE(view && view->toPlainText().toStdString() == text);
        EXPECT_TRUE(view->textInteractionFlags().testFlags(Qt::TextSelectableByMouse |
                                                           Qt::TextSelectableByKeyboard));
        const int line = view->fontMetrics().lineSpacing();
        EXPECT_GE(view->document()->size().height(), 3 * line) << "wrapped";
        EXPECT_LE(view->document()->idealWidth(), view->viewport()->width()) << "not clipped";
        EXPECT_LE(view->document()->size().height(), view->viewport()->height())
            << "every line shown";
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), text);
        EXPECT_LT(box->width(), 800);
        EXPECT_EQ(box->windowTitle(), "Error");
    }));
}

// The folder a batch went into opens in the file manager from the box; OK stays the default.
TEST(window, the_success_box_opens_the_folder) {
    temp_folder out;
    opened_urls opened;
    QDesktopServices::setUrlHandler("file", &opened, "open");
    message shown{message_kind::information, "Success", "2 files generated in " + out.str()};
    shown.folder = out.str();
    EXPECT_TRUE(while_open(shown, [](QDialog* box) {
        QPushButton* open = nullptr;
        for (QPushButton* button : box->findChildren<QPushButton*>()) {
            if (button->text() == "Open folder")
                open = button;
            if (button->text() == "OK") {
                EXPECT_TRUE(button->isDefault());
            }
        }
        ASSERT_TRUE(open);
        QTest::mouseClick(open, Qt::LeftButton);
    }));
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(QString::fromStdString(out.str())));
}

// Without a program that opens folders (no xdg-open on the PATH), the box says so instead of
// nothing, naming the folder.
TEST(window, the_success_box_says_when_it_cannot_open_the_folder) {
    // Windows opens a folder through the shell, whatever the PATH holds.
    if (QSysInfo::kernelType() != "linux")
        GTEST_SKIP() << "a PATH without xdg-open leaves no launcher only on Linux";
    temp_folder out, empty_path;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(empty_path.str()));
    message shown{message_kind::information, "Success", "2 files generated in " + out.str()};
    shown.folder = out.str();
    QString said;
    EXPECT_TRUE(while_open(shown, [&](QDialog* box) {
        for (QPushButton* button : box->findChildren<QPushButton*>())
            if (button->text() == "Open folder") {
                QTest::mouseClick(button, Qt::LeftButton);
                QTest::mouseClick(button, Qt::LeftButton);
            }
        for (const QTextEdit* view : box->findChildren<QTextEdit*>())
            if (view->accessibleName() == "Open folder failed" && view->isVisible())
                said += view->toPlainText();
    }));
    qputenv("PATH", path);
    EXPECT_EQ(said, "The folder " + QString::fromStdString(out.str()) +
                        " could not be opened: no file manager answered.")
        << "said once, with the folder's path";
}

// A long list of files cut short in the text is there whole behind Show Details, to be copied.
TEST(window, a_list_the_box_shortens_is_there_whole_behind_show_details) {
    QStringList all;
    for (int number = 1; number <= 100; ++number)
        all << QString("'/out/%1.bin' is not known to be safe").arg(number);
    const message shown{message_kind::error, "Error", "the text with a few of them", "",
                        all.join('\n').toStdString()};
    EXPECT_TRUE(while_open(shown, [&](QDialog* box) {
        QTextEdit* full = nullptr;
        for (QTextEdit* view : box->findChildren<QTextEdit*>())
            if (view->accessibleName() == "Every file named")
                full = view;
        ASSERT_TRUE(full);
        EXPECT_FALSE(full->isVisible());
        QPushButton* toggle = nullptr;
        for (QPushButton* button : box->findChildren<QPushButton*>())
            if (button->text() == "Show Details\u2026")
                toggle = button;
        ASSERT_TRUE(toggle);
        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_TRUE(full->isVisible());
        EXPECT_EQ(toggle->text(), "Hide Details\u2026");
        full->setFocus();
        QTest::keyClick(full, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(full, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), all.join('\n'));
    }));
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
    // Worked out by hand: 800 / 2 - 451 / 2 = 400 - 225, 600 / 2 - 355 / 2 = 300 - 177.
    EXPECT_EQ(centred_position({451, 355}, {0, 0, 800, 600}), QPoint(175, 123));
    EXPECT_EQ(centred_position({800, 600}, {0, 0, 800, 600}), QPoint(0, 0));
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
    EXPECT_LE(std::abs(off.x()), 1) << "the window's middle is the screen's";
    EXPECT_LE(std::abs(off.y()), 1) << "the window's middle is the screen's";
}

} // namespace

#include "window_test.moc"

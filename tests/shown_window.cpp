/*
 * Opens the real window for a test and answers its callbacks with records instead of dialogs. The
 * constructor builds, shows and activates the window; a test then fills or focuses fields, and
 * reads colours and the preview line back from the widgets. Waits run the event loop, so the
 * window keeps working until the expected state comes or the time is up.
 */
#include "shown_window.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTest>
#include <gtest/gtest.h>

bool is_grey(QColor colour) {
    return colour.red() == colour.green() && colour.green() == colour.blue() && colour.red() > 80 &&
           colour.red() < 180;
}

// The callbacks keep this, so the object must stay where it was made; the lists and the delay are
// declared before w, and so exist when build_window runs.
shown_window::shown_window(std::chrono::milliseconds delay)
    : progress_delay(delay),
      w(build_window({
          [this](QWidget* parent, const message& shown) {
              messages.push_back(shown);
              // Pushed together with the message, so the same index in both lists means the same
              // box.
              progress_left.push_back(!parent->findChildren<QProgressDialog*>().isEmpty());
          },
          [this](QWidget*) {
              ++chooser_opened;
              return folder_choice;
          },
          progress_delay,
          [this](const message& shown) { told_at_exit.push_back(shown); },
      })) {
    w.root->show();
    w.root->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.root.get(), until_it_happens));
}

QColor shown_window::pattern_colour() const {
    return w.form.name_pattern_entry->palette().color(QPalette::Text);
}

QColor shown_window::text_colour() const {
    return w.root->palette().color(QPalette::Text);
}

void shown_window::fill(const std::string& count, const std::string& folder,
                        const std::string& min_size, const std::string& max_size,
                        const QString& ext) {
    w.form.num_files_var->setText(QString::fromStdString(count));
    w.form.folder_var->setText(QString::fromStdString(folder));
    w.form.min_size_var->setText(QString::fromStdString(min_size));
    w.form.max_size_var->setText(QString::fromStdString(max_size));
    w.form.ext_selector->setCurrentText(ext);
}

void shown_window::focus(QWidget* field) {
    field->setFocus(Qt::TabFocusReason);
    // A failure here ends only this function; the calling test goes on.
    ASSERT_TRUE(field->hasFocus());
}

QString shown_window::line() const {
    return w.preview_line->accessibleName().mid(QString("Preview: ").size());
}

// However long the machine takes; a line that never comes meets the wait's end, as a hang would.
bool shown_window::line_comes_to(const QString& text) {
    return QTest::qWaitFor([&] { return line() == text; }, until_it_happens);
}

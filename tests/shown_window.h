// The real window for a test, shown and active, with dialogs that record instead of blocking.
#pragma once

#include "generator_window.h"

#include <QColor>
#include <QString>
#include <chrono>
#include <string>
#include <vector>

// The pattern field's hint, which it shows while it is empty and without the focus.
inline const QString hint = QString::fromUtf8(placeholder_text.data(), placeholder_text.size());

// A grey: no hue, neither near black nor near white.
bool is_grey(QColor colour);

// How long a wait for the window lasts before the test gives up, in milliseconds: no bound on
// how fast the window is, only an end to a wait for what never comes, however busy the machine.
constexpr int until_it_happens = 10 * 60 * 1000;

struct shown_window {
    std::vector<message> messages;
    // Whether a progress dialog was still there when each message was shown.
    std::vector<bool> progress_left;
    // What the program told as it had to end at once.
    std::vector<message> told_at_exit;
    QString folder_choice;
    int chooser_opened = 0;
    std::chrono::milliseconds progress_delay;
    generator_window w;

    explicit shown_window(std::chrono::milliseconds delay = std::chrono::milliseconds(500));
    form_fields& form() { return w.form; }
    // The colour the pattern field draws its text in, and the window's colour for typed text.
    QColor pattern_colour() const;
    QColor text_colour() const;
    // Types a batch into the form: count, folder, sizes and extension; the pattern stays.
    void fill(const std::string& count, const std::string& folder, const std::string& min_size,
              const std::string& max_size, const QString& ext);
    // Gives the field the focus, as Tab would.
    void focus(QWidget* field);
    // The whole text of the line under the form, as a screen reader gets it.
    QString line() const;
    // Waits until the line says that; returns whether it did.
    bool line_comes_to(const QString& text);
};

// The generator's one window: the form, the folder chooser and the Generate button.
#pragma once

#include "generate_action.h"
#include "message_box.h"

#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What a program that must end at once tells of its batch, as the command line tells it, where
// no box could wait for the user: on standard error, as "quelbrant: <text>", and in the system
// log.
void tell_at_exit(const message& shown);

// The window's dialogs, replaceable so that tests drive the real widgets without blocking.
struct window_dialogs {
    std::function<void(QWidget* parent, const message& shown)> show_message;
    std::function<QString(QWidget* parent)> choose_folder;
    // How long a batch runs before its progress dialog appears.
    std::chrono::milliseconds progress_delay{500};
    // Where an outcome goes when the program must end before a box could be answered.
    std::function<void(const message& shown)> tell_at_exit = ::tell_at_exit;
};

// The platform's folder chooser; an empty text when cancelled.
QString choose_folder_dialog(QWidget* parent);

// The six inputs; each field holds its own text, so the fields are the form's bound values.
struct form_fields {
    QLineEdit* num_files_var;
    QLineEdit* folder_var;
    QLineEdit* name_pattern_entry;
    QLineEdit* min_size_var;
    QLineEdit* max_size_var;
    QComboBox* ext_selector; // its current text is the extension value
};

struct generator_window {
    std::unique_ptr<QWidget> root;
    form_fields form;
    QPushButton* browse_button;
    QPushButton* generate_button;
    // Below the form: what a press would make, brought up to date as the form changes.
    QLabel* preview_line;
};

// Builds the window with its defaults and wires its handlers; does not show it.
generator_window build_window(window_dialogs dialogs = {show_message_box, choose_folder_dialog});

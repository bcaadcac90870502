// What a screen reader hears of the form beyond what Qt's widgets tell it by themselves.
#pragma once

class QComboBox;
class QLineEdit;
class QWidget;

// Tells screen readers that the window's root is a window and that the drop-down's value is its
// text; once per program, before the first widget is asked for.
void install_screen_reader_roles();

// The widgets the roles above are for, and the line edits read as line_edit_accessible reads
// them, before a screen reader first asks for them.
void mark_as_window(QWidget* root);
void mark_as_spoken_choice(QComboBox* box);
void mark_as_read_whole(QLineEdit* field);
// A widget nothing draws, which screen readers take for a notification as it is shown.
void mark_as_notice(QWidget* notice);

// A screen reader hears that the field has the focus before it hears its caret move, and so
// presents the field, its name and its hint.
void announce_focus_first(QLineEdit* field);

// A screen reader speaks the drop-down's new value as it changes.
void tell_choice_changes(QComboBox* box);

// What the keyboard and drops do on the form.
#pragma once

#include "generator_window.h"

#include <functional>

class QLineEdit;

// Return or Enter in any field presses Generate, as in a dialog with a default button, and on a
// button presses that button; Ctrl+Q or Ctrl+W closes the window while busy() says no batch
// runs.
void bind_keys(const generator_window& w, std::function<bool()> busy);

// The folder field takes a folder dropped on it, or on the pattern field, as its path; a file
// manager offers it as a URL, which a field would otherwise take as text. Anything else dropped
// on the folder field is refused, and the text stays as it was. Installed once the pattern
// field's hint is, so that a folder dropped there leaves the hint where it is.
void take_dropped_folders(QLineEdit* folder_var, QLineEdit* name_pattern_entry);

// A file manager's address bar copies a folder as a file:// address: pasted into the folder field,
// or typed there and left, it becomes the folder's path, "file://localhost/" the root too. An
// address of another kind, or of another computer's file, names no folder of this computer and is
// refused, with a word that says why: a paste gives back what the field held, and typed text
// stays. A line break that ends a paste goes; of several lines the first is taken, and a word
// says so.
void take_folder_addresses(QLineEdit* folder_var);

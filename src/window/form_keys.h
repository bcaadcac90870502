// What the keyboard and drops do on the form.
#pragma once

#include "generator_window.h"

#include <functional>

class QLineEdit;

// Return or Enter in any field presses Generate, as in a dialog with a default button, and on a
// button presses that button; Ctrl+Q or Ctrl+W closes the window while busy() says no batch
// runs.
void bind_keys(const generator_window& w, std::function<bool()> busy);

// The folder field takes a folder dropped on it as its path; a file manager offers it as a URL,
// which the field would otherwise take as text. Anything else dropped there is refused, and the
// text stays as it was.
void take_dropped_folders(QLineEdit* folder_var);

// A file manager's address bar copies a folder as a file:// address: pasted into the folder field,
// or typed there and left, it becomes the folder's path. An address of another kind, which names
// no folder of this computer, is refused, with a word that says why.
void take_folder_addresses(QLineEdit* folder_var);

// The grey hint of the empty pattern field, which comes and goes with the focus.
#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// Shows the hint in the pattern field and keeps it there while the field is empty and without
// focus, drawn grey in the window's palette, light or dark, and recoloured when the desktop's
// theme changes.
void keep_pattern_hint(QWidget* root, QLineEdit* pattern, const QString& hint);

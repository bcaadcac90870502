// Text fitted into a few rows of a given width, as a line that must never grow.
#pragma once

#include <QFont>
#include <QString>

struct fitted_text {
    QString shown;    // one row a line
    bool cut = false; // whether anything of the text is left out
};

// Wraps each line of text at word boundaries, or anywhere inside a word too long for a row (a
// path), into rows no wider than width, and keeps at most `rows` of them; the last row kept ends
// in "…" when more would follow.
fitted_text fitted_lines(const QString& text, const QFont& font, int width, int rows);

/*
 * Lays out each line of the text on its own, pools the resulting rows, and cuts the pool to the
 * limit, shortening the last row to fit the mark.
 */
#include "fitted_lines.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

namespace {

// The rows one line of text takes at that width.
QStringList rows_of(const QString& line, const QFont& font, int width) {
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList rows;
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(width);
        rows << line.mid(row.textStart(), row.textLength()).trimmed();
    }
    layout.endLayout();
    // A line that yields no row still counts as one blank row.
    return rows.isEmpty() ? QStringList{QString()} : rows;
}

} // namespace

fitted_text fitted_lines(const QString& text, const QFont& font, int width, int rows) {
    QStringList all;
    for (const QString& line : text.split('\n'))
        all << rows_of(line, font, width);
    if (all.size() <= rows)
        return {all.join('\n'), false};
    // Needs rows of at least 1: with 0 the list would be empty and back() would have no element.
    all = all.mid(0, rows);
    // The mark that says more follows, inside the width.
    const QFontMetrics metrics(font);
    QString last = all.back().trimmed();
    // Measured with the mark added; if nothing fits beside it, the mark stands alone.
    while (!last.isEmpty() && metrics.horizontalAdvance(last + QChar(0x2026)) > width)
        last.chop(1);
    all.back() = last + QChar(0x2026);
    return {all.join('\n'), true};
}

/*
 * Answers a screen reader's questions about a QLineEdit and carries out its edits, keeping no
 * state of its own: each call reads or changes the live field. What is read out goes through
 * value(), so a field that hides its input gives only what it displays. Offsets count characters
 * from 0 with the end excluded, and are converted where QLineEdit wants a length instead. The
 * editing calls leave a read-only field unchanged.
 */
#include "line_edit_accessible.h"

#include <QFontMetrics>
#include <QLineEdit>

line_edit_accessible::line_edit_accessible(QLineEdit* field)
    : QAccessibleWidget(field, QAccessible::EditableText) {}

// The cast holds because the constructor accepts nothing but a QLineEdit.
QLineEdit* line_edit_accessible::field() const {
    return static_cast<QLineEdit*>(widget());
}

// What the field shows: its text, or the dots that stand for a password.
QString line_edit_accessible::value() const {
    return field()->echoMode() == QLineEdit::Normal ? field()->text() : field()->displayText();
}

// Each interface is a separate base with its own address inside the object, so the cast must come
// before the pointer turns into void*, which can no longer be adjusted.
void* line_edit_accessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State line_edit_accessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !field()->isReadOnly();
    state.readOnly = field()->isReadOnly();
    state.selectableText = true;
    state.passwordEdit = field()->echoMode() != QLineEdit::Normal;
    return state;
}

// A field without a description of its own is described by its placeholder text.
QString line_edit_accessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value)
        return value();
    QString said = QAccessibleWidget::text(kind);
    if (said.isEmpty() && kind == QAccessible::Description)
        said = field()->placeholderText();
    return said;
}

void line_edit_accessible::setText(QAccessible::Text kind, const QString& text) {
    if (kind == QAccessible::Value && !field()->isReadOnly())
        field()->setText(text);
    else
        QAccessibleWidget::setText(kind, text);
}

// The end is excluded: text(1, 3) of "abcd" takes two characters from 1 and gives "bc".
QString line_edit_accessible::text(int start, int end) const {
    return value().mid(start, end - start);
}

int line_edit_accessible::characterCount() const {
    return static_cast<int>(value().size());
}

int line_edit_accessible::cursorPosition() const {
    return field()->cursorPosition();
}

void line_edit_accessible::setCursorPosition(int position) {
    field()->setCursorPosition(position);
}

int line_edit_accessible::selectionCount() const {
    return field()->hasSelectedText() ? 1 : 0;
}

// Both outputs are set to 0 first, so a wrong index or an absent selection still leaves them
// defined.
void line_edit_accessible::selection(int index, int* start, int* end) const {
    *start = *end = 0;
    if (index != 0 || !field()->hasSelectedText())
        return;
    *start = field()->selectionStart();
    *end = *start + field()->selectionLength();
}

// A line edit holds one selection at most, so adding one replaces the one there.
void line_edit_accessible::addSelection(int start, int end) {
    setSelection(0, start, end);
}

void line_edit_accessible::removeSelection(int index) {
    if (index == 0)
        field()->deselect();
}

// QLineEdit takes a start and a length: 2 to 5 is passed on as 2 and 3.
void line_edit_accessible::setSelection(int index, int start, int end) {
    if (index == 0)
        field()->setSelection(start, end - start);
}

// Found from where the caret is drawn, which takes the field's margins and scrolling into account.
QRect line_edit_accessible::characterRect(int offset) const {
    const QString shown = field()->displayText();
    if (offset < 0 || offset >= shown.size())
        return {};
    const QFontMetrics metrics = field()->fontMetrics();
    const QRect caret = field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int caret_x = caret.center().x();
    // The caret's x is shifted by the difference between two text widths. With characters 8 pixels
    // wide, the caret at 3 and offset 1, that is 8 - 24, so 16 pixels left of the caret.
    const int x = caret_x + metrics.horizontalAdvance(shown.left(offset)) -
                  metrics.horizontalAdvance(shown.left(field()->cursorPosition()));
    const QRect in_field(x, caret.top(), metrics.horizontalAdvance(shown.at(offset)),
                         caret.height());
    return QRect(field()->mapToGlobal(in_field.topLeft()), in_field.size());
}

int line_edit_accessible::offsetAtPoint(const QPoint& point) const {
    return field()->cursorPositionAt(field()->mapFromGlobal(point));
}

// Visiting the end first and then the start scrolls the field towards both, and leaves the caret
// at the start.
void line_edit_accessible::scrollToSubstring(int start, int end) {
    field()->setCursorPosition(end);
    field()->setCursorPosition(start);
}

// Every character of a line edit has the field's own font and colours: the whole text is one run,
// with no attribute of its own.
QString line_edit_accessible::attributes(int offset, int* start, int* end) const {
    const int count = characterCount();
    // An offset equal to the count is accepted, so an empty field still answers at 0 with the run
    // 0 to 0.
    if (offset < 0 || offset > count) {
        *start = *end = -1;
        return {};
    }
    *start = 0;
    *end = count;
    return {};
}

// This and the two edits below work on the real text, not on the dots shown for it. Since setText
// swaps the whole text, the caret moves to the end and the undo history is cleared.
void line_edit_accessible::deleteText(int start, int end) {
    if (!field()->isReadOnly())
        field()->setText(field()->text().remove(start, end - start));
}

void line_edit_accessible::insertText(int offset, const QString& text) {
    if (!field()->isReadOnly())
        field()->setText(field()->text().insert(offset, text));
}

// Replacing 1 to 3 of "abcd" with "x" gives "axd".
void line_edit_accessible::replaceText(int start, int end, const QString& text) {
    if (!field()->isReadOnly())
        field()->setText(field()->text().replace(start, end - start, text));
}

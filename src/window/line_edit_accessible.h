// A line edit as screen readers read it, in place of Qt 6.4's own, which tells each run of text
// attributes as no characters long: Orca, which reads a field's text run by run, then leaves out
// its last character and reads "20" as "2".
#pragma once

#include <QAccessibleWidget>

class QLineEdit;

// Everything Qt's line edit tells (its text, caret, selection, the characters' places, editing
// through the screen reader), with the whole text as one run of the field's own attributes.
class line_edit_accessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
  public:
    explicit line_edit_accessible(QLineEdit* field);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;

    // The text interface.
    QString text(int start, int end) const override;
    int characterCount() const override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    int selectionCount() const override;
    void selection(int index, int* start, int* end) const override;
    void addSelection(int start, int end) override;
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int end) override;
    QString attributes(int offset, int* start, int* end) const override;

    // The editable text interface.
    void deleteText(int start, int end) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int start, int end, const QString& text) override;

  private:
    QLineEdit* field() const;
    QString value() const;
};

#include "screen_reader.h"

#include "event_hook.h"
#include "line_edit_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace {

const char* const window_name = "quelbrant-window";
const char* const choice_name = "quelbrant-spoken-choice";
const char* const read_whole = "quelbrant-read-whole";
const char* const notice_name = "quelbrant-notice";

// A drop-down whose value is also its text, wholly selected, as in a drop-down with an entry.
// Orca 43 reads a drop-down's value from the selection of its list, which Qt 6.4 does not
// offer, or else from its text: without one the drop-down is read without its value.
class spoken_choice : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit spoken_choice(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name || kind == QAccessible::Value)
            return value();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << showMenuAction();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

    QString text(int start, int end) const override { return value().mid(start, end - start); }
    int characterCount() const override { return int(value().size()); }
    int selectionCount() const override { return 1; }
    void selection(int index, int* start, int* end) const override {
        *start = 0;
        *end = index == 0 ? characterCount() : 0;
    }
    int cursorPosition() const override { return 0; }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }
    // The value is changed by choosing it, never by editing it as text.
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    void setCursorPosition(int) override {}
    void scrollToSubstring(int, int) override {}

  private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
    QString value() const { return box()->currentText(); }
};

// A plain widget would be told to be a mere part of a window; the main window is a frame to
// screen readers, as a main window of any program is.
QAccessibleInterface* form_roles(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (widget->objectName() == window_name && widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (widget->objectName() == notice_name)
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (auto* box = qobject_cast<QComboBox*>(widget); box && box->objectName() == choice_name)
        return new spoken_choice(box);
    if (auto* field = qobject_cast<QLineEdit*>(widget);
        field && field->property(read_whole).toBool())
        return new line_edit_accessible(field);
    return nullptr;
}

// Qt 6.4 tells a line edit's caret and selection, as the field takes the focus, before it tells
// the focus itself. Orca, which reads the states as it handles each event, then takes the caret
// for the focus and presents nothing: neither the field's name nor its hint. From the field's
// focus-in until Qt tells the focus, its caret and selection are left out: they carry nothing
// the focus does not. Outside that moment, events go their own way untouched.
class focus_first {
  public:
    static void begin(QLineEdit* field) {
        if (waiting)
            return;
        waiting = true;
        arriving = field;
        before = QAccessible::installUpdateHandler(pass);
        // Should Qt not tell the focus at all, or the field go first, the moment still ends.
        QTimer::singleShot(0, end);
    }

  private:
    static void pass(QAccessibleEvent* event) {
        const auto type = event->type();
        const bool ours = arriving && event->object() == arriving;
        const bool told = ours && type == QAccessible::Focus;
        const bool early = ours && (type == QAccessible::TextCaretMoved ||
                                    type == QAccessible::TextSelectionChanged);
        if (early)
            return;
        // Qt's own way, which the handler installed stands in for.
        QAccessible::installUpdateHandler(before);
        QAccessible::updateAccessibility(event);
        if (told)
            end();
        else
            QAccessible::installUpdateHandler(pass);
    }
    static void end() {
        if (!waiting)
            return;
        waiting = false;
        arriving = nullptr;
        QAccessible::installUpdateHandler(before);
    }

    static inline bool waiting = false;
    static inline QPointer<QLineEdit> arriving;
    static inline QAccessible::UpdateHandler before = nullptr;
};

} // namespace

void install_screen_reader_roles() {
    static const bool installed = (QAccessible::installFactory(form_roles), true);
    (void)installed;
}

void announce_focus_first(QLineEdit* field) {
    on_event(field, QEvent::FocusIn, [field] { focus_first::begin(field); });
}

void mark_as_window(QWidget* root) {
    root->setObjectName(window_name);
}

void mark_as_spoken_choice(QComboBox* box) {
    box->setObjectName(choice_name);
}

void mark_as_notice(QWidget* notice) {
    notice->setObjectName(notice_name);
}

void mark_as_read_whole(QLineEdit* field) {
    field->setProperty(read_whole, true);
}

void tell_choice_changes(QComboBox* box) {
    // Told as the new text put in place, wholly selected, which a reader speaks; a removal of the
    // old text first would be spoken as "selection deleted".
    QObject::connect(box, &QComboBox::currentTextChanged, box, [box](const QString& text) {
        QAccessibleTextInsertEvent chosen(box, 0, text);
        QAccessible::updateAccessibility(&chosen);
    });
}

#include "pattern_hint.h"

#include "event_hook.h"

#include <QApplication>
#include <QLineEdit>

namespace {

// Half way from the text colour to the base colour: the grey in which Qt draws placeholders by
// default. It is worked out from the palette's own text and base, since a dark theme that sets
// only those keeps a placeholder colour meant for a light one.
QColor hint_colour(const QPalette& palette, QPalette::ColorGroup group) {
    const QColor text = palette.color(group, QPalette::Text);
    const QColor base = palette.color(group, QPalette::Base);
    return QColor((text.red() + base.red()) / 2, (text.green() + base.green()) / 2,
                  (text.blue() + base.blue()) / 2);
}

// The hint is drawn grey and typed text in the text colour, both from the palette the field
// inherits, so that light and dark themes alike stay readable.
void draw_as_hint(QLineEdit* field, bool hint) {
    QPalette palette; // sets no colour, so every one not set here is inherited
    if (hint) {
        const QPalette& inherited = field->parentWidget()->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Text, hint_colour(inherited, group));
    }
    field->setPalette(palette);
}

bool drawn_as_hint(const QLineEdit* field) {
    return field->palette().isBrushSet(QPalette::Active, QPalette::Text);
}

// The hint is the field's real text, drawn grey and shown from its start.
void show_hint(QLineEdit* field, const QString& hint) {
    field->setText(hint);
    field->setCursorPosition(0);
    draw_as_hint(field, true);
}

void on_pattern_focus_in(QLineEdit* pattern, const QString& hint) {
    if (pattern->text() == hint) {
        pattern->clear();
        draw_as_hint(pattern, false);
    }
}

void on_pattern_focus_out(QLineEdit* pattern, const QString& hint) {
    if (pattern->text().isEmpty())
        show_hint(pattern, hint);
}

} // namespace

void keep_pattern_hint(QWidget* root, QLineEdit* pattern, const QString& hint) {
    // Once in its place, the field takes its colours from the window's palette.
    show_hint(pattern, hint);
    QObject::connect(qApp, &QApplication::focusChanged, root,
                     [pattern, hint](QWidget* old, QWidget* now) {
                         if (old == pattern)
                             on_pattern_focus_out(pattern, hint);
                         if (now == pattern)
                             on_pattern_focus_in(pattern, hint);
                     });
    // A theme switched while the program runs, light to dark or back, recolours the hint.
    on_event(root, QEvent::PaletteChange, [pattern] {
        if (drawn_as_hint(pattern))
            draw_as_hint(pattern, true);
    });
    // What is dragged onto the field lands in it without the focus, so the hint goes before it
    // can land inside the hint, and comes back when the drag goes elsewhere.
    on_event(pattern, QEvent::DragEnter, [pattern, hint] { on_pattern_focus_in(pattern, hint); });
    on_event(pattern, QEvent::DragLeave, [pattern, hint] {
        if (!pattern->hasFocus())
            on_pattern_focus_out(pattern, hint);
    });
}

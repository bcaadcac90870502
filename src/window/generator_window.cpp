#include "generator_window.h"

#include "app_icon.h"
#include "event_hook.h"
#include "generator.h"
#include "progress_dialog.h"
#include "stop_signals.h"
#include "taskbar_progress.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

QString qt_text(std::string_view text) {
    return QString::fromUtf8(text.data(), text.size());
}

// Wraps a widget in its own outer margins, so neighbouring cells add theirs up.
QLayout* padded(QWidget* widget, int side, int above_below) {
    auto* box = new QHBoxLayout;
    box->setContentsMargins(side, above_below, side, above_below);
    box->addWidget(widget);
    return box;
}

QLineEdit* entry(const QString& text, int chars_wide) {
    auto* field = new QLineEdit(text);
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QFontMetrics metrics = field->fontMetrics();
    const QSize text_area(chars_wide * metrics.averageCharWidth(), metrics.height());
    field->setFixedWidth(
        field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text_area, field).width());
    return field;
}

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

// A label whose mnemonic, and a click on it, move the focus to its field; the field's name for
// screen readers is the label's text without the colon.
QLabel* label_for(QWidget* field, const QString& text) {
    auto* label = new QLabel(text);
    label->setBuddy(field);
    field->setAccessibleName(QString(text).remove('&').chopped(1));
    on_event(label, QEvent::MouseButtonPress, [field] { field->setFocus(Qt::MouseFocusReason); });
    return label;
}

// Return or Enter on a focused button presses it, as Space does; outside a dialog Qt gives the
// keys no such meaning.
void press_on_return(QPushButton* button) {
    for (const int key : {Qt::Key_Return, Qt::Key_Enter})
        new QShortcut(
            QKeySequence(key), button, [button] { button->click(); }, Qt::WidgetShortcut);
}

// While a batch runs, the form shows it cannot be used; the progress dialog, a window of its own,
// stays usable.
void set_form_enabled(QWidget* root, bool enabled) {
    for (QWidget* child : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            child->setEnabled(enabled);
}

form_texts read_form(const form_fields& form) {
    auto text_of = [](const QLineEdit* field) {
        return field->text().toStdString();
    };
    return {text_of(form.num_files_var),      text_of(form.folder_var),
            text_of(form.name_pattern_entry), text_of(form.min_size_var),
            text_of(form.max_size_var),       form.ext_selector->currentText().toStdString()};
}

// The main window is a plain widget, which screen readers would be told is a mere part of a
// window; it is told to be the window, a frame to them, as a main window of any program is.
QAccessibleInterface* window_role(const QString&, QObject* object) {
    if (object && object->isWidgetType() && object->objectName() == "root" &&
        static_cast<QWidget*>(object)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

// The form's fields and buttons with their defaults, not yet laid out.
generator_window make_widgets(const QString& hint) {
    static const bool told = (QAccessible::installFactory(window_role), true);
    (void)told;
    generator_window w{std::make_unique<QWidget>(), {}, nullptr, nullptr};
    w.root->setObjectName("root");
    w.root->setWindowTitle("Quelbrant");
    w.root->setWindowIcon(app_icon());
    form_fields& form = w.form;
    form.num_files_var = entry("20", 10);
    form.folder_var = entry("", 30);
    w.browse_button = new QPushButton("&Browse");
    form.name_pattern_entry = entry("", 35);
    form.name_pattern_entry->setAccessibleDescription(hint);
    form.min_size_var = entry("1", 10);
    form.max_size_var = entry("10", 10);
    form.ext_selector = new QComboBox;
    form.ext_selector->addItem(qt_text(random_ext));
    for (const auto ext : extentions)
        form.ext_selector->addItem(qt_text(ext));
    w.generate_button = new QPushButton("&Generate Files");
    return w;
}

// One grid of label | field | button rows, with the Generate button across its foot.
void lay_out(const generator_window& w) {
    const form_fields& form = w.form;
    auto* grid = new QGridLayout(w.root.get());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto add = [&](QWidget* widget, int row, int column, int column_span = 1) {
        grid->addLayout(padded(widget, 10, 10), row, column, 1, column_span, Qt::AlignCenter);
    };
    add(label_for(form.num_files_var, "&Number of files:"), 0, 0);
    add(form.num_files_var, 0, 1);
    add(label_for(form.folder_var, "&Target folder:"), 1, 0);
    add(form.folder_var, 1, 1);
    add(w.browse_button, 1, 2);
    add(label_for(form.name_pattern_entry, "File name &pattern:"), 2, 0);
    add(form.name_pattern_entry, 2, 1, 2);
    add(label_for(form.min_size_var, "M&in size (MB):"), 3, 0);
    add(form.min_size_var, 3, 1);
    add(label_for(form.max_size_var, "Ma&x size (MB):"), 4, 0);
    add(form.max_size_var, 4, 1);
    add(label_for(form.ext_selector, "&Extension type:"), 5, 0);
    add(form.ext_selector, 5, 1);
    grid->addLayout(padded(w.generate_button, 0, 20), 6, 0, 1, 3, Qt::AlignCenter);
}

// Return or Enter on a closed drop-down presses the button; the drop-down's list, when open, is a
// window of its own, which gets the keys and takes Return as its choice.
struct return_presses : QObject {
    return_presses(QWidget* field, QPushButton* pressed) : QObject(field), button(pressed) {
        field->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        button->click();
        return true;
    }

    QPushButton* button;
};

// The one local folder of a drop, as a file manager drags it, or an empty text.
QString dropped_folder(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().front().isLocalFile())
        return {};
    const QString path = data->urls().front().toLocalFile();
    return QFileInfo(path).isDir() ? path : QString();
}

// The folder field takes a folder dropped on it as its path; a file manager offers it as a URL,
// which the field would otherwise take as text. Anything else dropped there is refused, and the
// text stays as it was.
struct folder_drop : QObject {
    explicit folder_drop(QLineEdit* folder_field) : QObject(folder_field), field(folder_field) {
        field->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove &&
            event->type() != QEvent::Drop)
            return false;
        auto* drop = static_cast<QDropEvent*>(event);
        const QString folder = dropped_folder(drop->mimeData());
        if (folder.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            field->setText(folder);
        return true;
    }

    QLineEdit* field;
};

// Runs one batch from the form as it stands, with the form disabled and its progress shown, and
// returns what to tell. stopped says whether a close of the window or a request from outside
// ended it, as Cancel does.
message run_batch(const form_fields& form, QWidget* root, const window_dialogs& dialogs,
                  taskbar_progress& taskbar, bool& stopped) {
    // Read as the press finds them, before disabling the form moves the focus.
    const form_texts texts = read_form(form);
    QWidget* focused = QApplication::focusWidget();
    set_form_enabled(root, false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const message outcome = [&] {
        const stop_signals outside;
        const bool was_shown = root->isVisible();
        progress_follower follower(
            root, dialogs.progress_delay, [&] { return outside.requested(); }, &taskbar);
        const message shown = generate_action(texts, follower.callback());
        stopped = outside.requested() || (was_shown && !root->isVisible());
        return shown;
    }();
    QApplication::restoreOverrideCursor();
    set_form_enabled(root, true);
    if (focused)
        focused->setFocus();
    return outcome;
}

// What a press of "Generate Files" does in the window, and whether a batch runs: a long batch
// lets the event loop run under its progress dialog, and nothing may start a second one
// meanwhile, nor close the window by a key.
struct generate_press : QObject {
    generate_press(QWidget* root_window, const form_fields& fields, window_dialogs window_dialogs)
        : QObject(root_window), root(root_window), form(fields),
          dialogs(std::move(window_dialogs)) {}

    void on_generate() {
        if (busy)
            return;
        busy = true;
        bool stopped = false;
        taskbar_progress taskbar(root);
        const message shown = run_batch(form, root, dialogs, taskbar, stopped);
        busy = false;
        // Stopped from outside or by a close, the program ends without a message.
        if (stopped) {
            root->close();
            QCoreApplication::quit();
            return;
        }
        if (shown.kind == message_kind::error)
            taskbar.failed();
        dialogs.show_message(root, shown);
    }

    QWidget* root;
    form_fields form;
    window_dialogs dialogs;
    bool busy = false;
};

// Return or Enter in any field presses Generate, as in a dialog with a default button, and on a
// button presses that button; Ctrl+Q or Ctrl+W closes the window when no batch runs.
void bind_keys(const generator_window& w, const generate_press* press) {
    const form_fields& form = w.form;
    for (QLineEdit* field : {form.num_files_var, form.folder_var, form.name_pattern_entry,
                             form.min_size_var, form.max_size_var})
        QObject::connect(field, &QLineEdit::returnPressed, w.generate_button, &QPushButton::click);
    press_on_return(w.browse_button);
    press_on_return(w.generate_button);
    new return_presses(form.ext_selector, w.generate_button);
    QWidget* root = w.root.get();
    for (const char* keys : {"Ctrl+Q", "Ctrl+W"})
        new QShortcut(QKeySequence(keys), root, [root, press] {
            if (!press->busy)
                root->close();
        });
}

void browse_folder(QWidget* root, QLineEdit* folder_var, const window_dialogs& dialogs) {
    const QString chosen = dialogs.choose_folder(root);
    if (!chosen.isEmpty())
        folder_var->setText(chosen);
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

// The grey hint in the pattern field, following the focus and the desktop's theme.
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
}

// A screen reader speaks the new extension when the choice changes, which Qt's drop-down does
// not tell it.
void tell_extension_changes(QWidget* root, QComboBox* ext_selector) {
    QObject::connect(ext_selector, &QComboBox::currentTextChanged, root,
                     [ext_selector](const QString& text) {
                         QAccessibleValueChangeEvent changed(ext_selector, text);
                         QAccessible::updateAccessibility(&changed);
                     });
}

} // namespace

QString choose_folder_dialog(QWidget* parent) {
    return QFileDialog::getExistingDirectory(parent);
}

generator_window build_window(window_dialogs dialogs) {
    const QString hint = qt_text(placeholder_text);
    generator_window w = make_widgets(hint);
    lay_out(w);
    QWidget* root = w.root.get();
    const form_fields& form = w.form;
    keep_pattern_hint(root, form.name_pattern_entry, hint);
    // Selected as Tab into it would select it, so that typing a number replaces the default.
    form.num_files_var->selectAll();
    new folder_drop(form.folder_var);
    QObject::connect(w.browse_button, &QPushButton::clicked, root,
                     [root, folder_var = form.folder_var, dialogs] {
                         browse_folder(root, folder_var, dialogs);
                     });
    auto* press = new generate_press(root, form, std::move(dialogs));
    QObject::connect(w.generate_button, &QPushButton::clicked, press, &generate_press::on_generate);
    tell_extension_changes(root, form.ext_selector);
    bind_keys(w, press);
    return w;
}

#include "generator_window.h"

#include "app_icon.h"
#include "generator.h"
#include "progress_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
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

void set_text_colour(QLineEdit* field, const char* colour) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, QColor(colour));
    field->setPalette(palette);
}

// The hint is the field's real text, drawn grey and shown from its start.
void show_hint(QLineEdit* field, const QString& hint) {
    field->setText(hint);
    field->setCursorPosition(0);
    set_text_colour(field, "grey");
}

form_texts read_form(const form_fields& form) {
    auto text_of = [](const QLineEdit* field) {
        return field->text().toStdString();
    };
    return {text_of(form.num_files_var),      text_of(form.folder_var),
            text_of(form.name_pattern_entry), text_of(form.min_size_var),
            text_of(form.max_size_var),       form.ext_selector->currentText().toStdString()};
}

} // namespace

void show_message_box(QWidget* parent, const message& shown) {
    const QString title = QString::fromStdString(shown.title);
    const QString text = QString::fromStdString(shown.text);
    if (shown.kind == message_kind::error)
        QMessageBox::critical(parent, title, text);
    else
        QMessageBox::information(parent, title, text);
}

QString choose_folder_dialog(QWidget* parent) {
    return QFileDialog::getExistingDirectory(parent);
}

generator_window build_window(window_dialogs dialogs) {
    const QString hint = qt_text(placeholder_text);
    generator_window w{std::make_unique<QWidget>(), {}, nullptr, nullptr};
    QWidget* root = w.root.get();
    form_fields& form = w.form;
    root->setWindowTitle("Quelbrant");
    root->setWindowIcon(app_icon());

    form.num_files_var = entry("20", 10);
    form.folder_var = entry("", 30);
    w.browse_button = new QPushButton("Browse");
    form.name_pattern_entry = entry("", 35);
    show_hint(form.name_pattern_entry, hint);
    form.min_size_var = entry("1", 10);
    form.max_size_var = entry("10", 10);
    form.ext_selector = new QComboBox;
    form.ext_selector->addItem(qt_text(random_ext));
    for (const auto ext : extentions)
        form.ext_selector->addItem(qt_text(ext));
    w.generate_button = new QPushButton("Generate Files");

    auto* grid = new QGridLayout(root);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto add = [&](QWidget* widget, int row, int column, int column_span = 1) {
        grid->addLayout(padded(widget, 10, 10), row, column, 1, column_span, Qt::AlignCenter);
    };
    add(new QLabel("Number of files:"), 0, 0);
    add(form.num_files_var, 0, 1);
    add(new QLabel("Target folder:"), 1, 0);
    add(form.folder_var, 1, 1);
    add(w.browse_button, 1, 2);
    add(new QLabel("File name pattern:"), 2, 0);
    add(form.name_pattern_entry, 2, 1, 2);
    add(new QLabel("Min size (MB):"), 3, 0);
    add(form.min_size_var, 3, 1);
    add(new QLabel("Max size (MB):"), 4, 0);
    add(form.max_size_var, 4, 1);
    add(new QLabel("Extension type:"), 5, 0);
    add(form.ext_selector, 5, 1);
    grid->addLayout(padded(w.generate_button, 0, 20), 6, 0, 1, 3, Qt::AlignCenter);

    auto browse_folder = [root, folder_var = form.folder_var, dialogs] {
        const QString chosen = dialogs.choose_folder(root);
        if (!chosen.isEmpty())
            folder_var->setText(chosen);
    };
    auto on_pattern_focus_in = [pattern = form.name_pattern_entry, hint] {
        if (pattern->text() == hint) {
            pattern->clear();
            set_text_colour(pattern, "black");
        }
    };
    auto on_pattern_focus_out = [pattern = form.name_pattern_entry, hint] {
        if (pattern->text().isEmpty())
            show_hint(pattern, hint);
    };
    // A long batch lets the event loop run under its progress dialog; nothing may start a
    // second one meanwhile.
    auto on_generate = [form, root, dialogs, busy = std::make_shared<bool>(false)] {
        if (*busy)
            return;
        *busy = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::unique_ptr<QProgressDialog> progress;
        const message shown = generate_action(
            read_form(form), progress_dialog_callback(root, dialogs.progress_delay, progress));
        progress.reset();
        QApplication::restoreOverrideCursor();
        dialogs.show_message(root, shown);
        *busy = false;
    };

    QObject::connect(w.browse_button, &QPushButton::clicked, root, browse_folder);
    QObject::connect(qApp, &QApplication::focusChanged, root,
                     [pattern = form.name_pattern_entry, on_pattern_focus_in,
                      on_pattern_focus_out](QWidget* old, QWidget* now) {
                         if (old == pattern)
                             on_pattern_focus_out();
                         if (now == pattern)
                             on_pattern_focus_in();
                     });
    QObject::connect(w.generate_button, &QPushButton::clicked, root, on_generate);
    return w;
}

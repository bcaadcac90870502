#include "form_widgets.h"

#include "app_icon.h"
#include "event_hook.h"
#include "generate_action.h"
#include "screen_reader.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace {

// Wraps a widget in its own outer margins, so neighbouring cells add theirs up.
QLayout* padded(QWidget* widget, int side, int above_below) {
    auto* box = new QHBoxLayout;
    box->setContentsMargins(side, above_below, side, above_below);
    box->addWidget(widget);
    return box;
}

// A field chars_wide average characters wide, and wide enough for what it must show whole.
QLineEdit* entry(const QString& text, int chars_wide, const QString& shown_whole = {}) {
    auto* field = new QLineEdit(text);
    // Before anything tells a screen reader of the field.
    mark_as_read_whole(field);
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QFontMetrics metrics = field->fontMetrics();
    // A line edit keeps a margin of a few pixels inside its frame, and the cursor's width.
    const int whole = shown_whole.isEmpty() ? 0 : metrics.horizontalAdvance(shown_whole) + 6;
    const QSize text_area(std::max(chars_wide * metrics.averageCharWidth(), whole),
                          metrics.height());
    field->setFixedWidth(
        field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text_area, field).width());
    return field;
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

// Three, where the screen has room for them; fewer on a small screen at a large scale, as 1024 ×
// 768 at twice the size, so that the window stays whole on the screen; one at least. Centred by
// its own size, the window has its title bar above it and its frame below, which together take
// about twice a title bar's height of the screen.
int rows_that_fit(const QWidget* root, int form_height, int row_height) {
    const int title = root->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int room = root->screen()->availableGeometry().height() - 2 * title - form_height;
    return std::clamp(room / row_height, 1, 3);
}

} // namespace

QString qt_text(std::string_view text) {
    return QString::fromUtf8(text.data(), text.size());
}

form_texts read_form(const form_fields& form) {
    auto text_of = [](const QLineEdit* field) {
        return field->text().toStdString();
    };
    return {text_of(form.num_files_var),      text_of(form.folder_var),
            text_of(form.name_pattern_entry), text_of(form.min_size_var),
            text_of(form.max_size_var),       form.ext_selector->currentText().toStdString()};
}

generator_window make_widgets(const QString& hint) {
    install_screen_reader_roles();
    generator_window w{std::make_unique<QWidget>(), {}, nullptr, nullptr, nullptr};
    mark_as_window(w.root.get());
    w.root->setWindowTitle("Quelbrant");
    w.root->setWindowIcon(app_icon());
    form_fields& form = w.form;
    form.num_files_var = entry("20", 10);
    form.folder_var = entry("", 30);
    w.browse_button = new QPushButton("&Browse");
    // The hint is 40 characters, which 35 average ones hold in some fonts and not in others.
    form.name_pattern_entry = entry("", 35, hint);
    form.name_pattern_entry->setAccessibleDescription(hint);
    form.min_size_var = entry("1", 10);
    form.max_size_var = entry("10", 10);
    form.ext_selector = new QComboBox;
    mark_as_spoken_choice(form.ext_selector);
    form.ext_selector->addItem(qt_text(random_ext));
    for (const auto ext : extentions)
        form.ext_selector->addItem(qt_text(ext));
    w.generate_button = new QPushButton("&Generate Files");
    // Fitted into its rows by hand, so that it never grows.
    w.preview_line = new QLabel;
    w.preview_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // As wide as the form makes the window, never wider.
    w.preview_line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    w.preview_line->setAccessibleName("Preview");
    for (QLineEdit* field : {form.num_files_var, form.folder_var, form.name_pattern_entry,
                             form.min_size_var, form.max_size_var})
        announce_focus_first(field);
    return w;
}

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
    // Right below the button's own margin, which keeps it apart already.
    auto* line = new QHBoxLayout;
    line->setContentsMargins(10, 0, 10, 10);
    line->addWidget(w.preview_line);
    grid->addLayout(line, 7, 0, 1, 3);
    // The line wraps within the form's own width, which it never widens, and keeps its rows.
    w.preview_line->setFixedHeight(0);
    grid->activate();
    w.preview_line->setFixedWidth(grid->sizeHint().width() - 20);
    const int row = w.preview_line->fontMetrics().lineSpacing();
    w.preview_line->setFixedHeight(
        rows_that_fit(w.root.get(), grid->sizeHint().height(), row) * row);
}

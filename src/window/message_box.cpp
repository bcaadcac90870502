#include "generator_window.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

namespace {

// Widest the text is laid out before it wraps, in average characters, and tallest before it
// scrolls, in lines.
constexpr int wrap_chars = 60;
constexpr int scroll_lines = 20;

// The message's text, selectable with mouse and keyboard for copying a path, and wrapped even
// inside a long word (a path without slashes or spaces), where a label would clip it.
QTextEdit* message_text(const QString& text) {
    auto* view = new QTextEdit;
    view->setPlainText(text);
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setAccessibleName("Message");
    // Drawn on the dialog's own background, as a label's text is.
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    view->setPalette(palette);

    // Measured in the font the style gives the view, laid out apart from the view, which lays
    // its own document out only once it has its size.
    view->ensurePolished();
    QTextDocument measured;
    measured.setDefaultFont(view->font());
    measured.setDefaultTextOption(view->document()->defaultTextOption());
    measured.setPlainText(text);
    const QFontMetrics metrics(view->font());
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int margins = 2 * static_cast<int>(measured.documentMargin());
    const int width = std::min(widest, wrap_chars * metrics.averageCharWidth()) + margins +
                      view->cursorWidth() + 1;
    measured.setTextWidth(width);
    const int height = static_cast<int>(measured.size().height()) + 1;
    const int tallest = scroll_lines * metrics.lineSpacing() + margins;
    // A scroll bar would narrow the text and wrap it anew, so there is one only when needed.
    if (height <= tallest)
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFixedSize(width, std::min(height, tallest));
    return view;
}

} // namespace

void show_message_box(QWidget* parent, const message& shown) {
    QDialog box(parent);
    box.setWindowTitle(QString::fromStdString(shown.title));
    QStyle* style = box.style();
    const int icon_size = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    auto* icon = new QLabel;
    icon->setPixmap(style
                        ->standardIcon(shown.kind == message_kind::error
                                           ? QStyle::SP_MessageBoxCritical
                                           : QStyle::SP_MessageBoxInformation,
                                       nullptr, &box)
                        .pixmap(icon_size, icon_size));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);

    auto* grid = new QGridLayout(&box);
    grid->addWidget(icon, 0, 0, Qt::AlignTop);
    grid->addWidget(message_text(QString::fromStdString(shown.text)), 0, 1);
    if (!shown.details.empty()) {
        QTextEdit* details = message_text(QString::fromStdString(shown.details));
        details->setAccessibleName("Details");
        grid->addWidget(details, 1, 1);
    }
    grid->addWidget(buttons, 2, 0, 1, 2);
    // A screen reader announces the box with what it says, as it does a system's message box,
    // without the user having to go looking for the text.
    box.setAccessibleName(QString::fromStdString(shown.title));
    box.setAccessibleDescription(QString::fromStdString(
        shown.details.empty() ? shown.text : shown.text + "\n" + shown.details));
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // Return and Escape close the box at once, and Tab reaches the text.
    buttons->button(QDialogButtonBox::Ok)->setFocus();
    box.exec();
}

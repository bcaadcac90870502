#include "message_box.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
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

// The toolkit's icon for the message's kind.
QLabel* icon_of(const QDialog& box, message_kind kind) {
    QStyle* style = box.style();
    const int icon_size = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    auto* icon = new QLabel;
    icon->setPixmap(style
                        ->standardIcon(kind == message_kind::error
                                           ? QStyle::SP_MessageBoxCritical
                                           : QStyle::SP_MessageBoxInformation,
                                       nullptr, &box)
                        .pixmap(icon_size, icon_size));
    return icon;
}

// The whole list that the text shortens, behind a button, as a message box's details are, where
// it can be read to its end and copied.
void offer_full_list(QGridLayout* grid, QDialogButtonBox* buttons, const QString& list) {
    QTextEdit* full = message_text(list);
    full->setAccessibleName("Every file named");
    full->hide();
    grid->addWidget(full, 2, 1);
    QPushButton* toggle = buttons->addButton("Show Details\u2026", QDialogButtonBox::ActionRole);
    QObject::connect(toggle, &QPushButton::clicked, full, [full, toggle] {
        full->setVisible(!full->isVisible());
        toggle->setText(full->isVisible() ? "Hide Details\u2026" : "Show Details\u2026");
    });
}

// The folder in the desktop's file manager, a click from the box that says what went into it.
// Where nothing opens it (on Linux, no xdg-open), the box says so under the text, once.
void offer_open_folder(QGridLayout* grid, QDialogButtonBox* buttons, const QString& folder) {
    QPushButton* open = buttons->addButton("Open folder", QDialogButtonBox::ActionRole);
    // Return still means OK.
    open->setAutoDefault(false);
    QObject::connect(open, &QPushButton::clicked, open, [grid, folder, told = false]() mutable {
        const QString path = QFileInfo(folder).absoluteFilePath();
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)) || told)
            return;
        told = true;
        QTextEdit* notice =
            message_text("The folder " + path + " could not be opened: no file manager answered.");
        notice->setAccessibleName("Open folder failed");
        grid->addWidget(notice, 3, 1);
        notice->show();
        QAccessibleEvent alert(notice, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    });
}

} // namespace

void show_message_box(QWidget* parent, const message& shown) {
    QDialog box(parent);
    box.setWindowTitle(QString::fromStdString(shown.title));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);

    auto* grid = new QGridLayout(&box);
    grid->addWidget(icon_of(box, shown.kind), 0, 0, Qt::AlignTop);
    grid->addWidget(message_text(QString::fromStdString(shown.text)), 0, 1);
    if (!shown.summary.empty()) {
        QTextEdit* summary = message_text(QString::fromStdString(shown.summary));
        summary->setAccessibleName("Details");
        grid->addWidget(summary, 1, 1);
    }
    if (!shown.full_list.empty())
        offer_full_list(grid, buttons, QString::fromStdString(shown.full_list));
    if (shown.kind == message_kind::information && !shown.folder.empty())
        offer_open_folder(grid, buttons, QString::fromStdString(shown.folder));
    grid->addWidget(buttons, 4, 0, 1, 2);
    // A screen reader announces the box with what it says, as it does a system's message box,
    // without the user having to go looking for the text.
    box.setAccessibleName(QString::fromStdString(shown.title));
    box.setAccessibleDescription(QString::fromStdString(
        shown.summary.empty() ? shown.text : shown.text + "\n" + shown.summary));
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // Return and Escape close the box at once, and Tab reaches the text.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Ok)->setFocus();
    box.exec();
}

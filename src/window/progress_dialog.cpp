#include "progress_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

namespace {

// Often enough to look alive, seldom enough that drawing costs nothing the batch would notice.
constexpr auto update_every = std::chrono::milliseconds(40);

std::unique_ptr<QProgressDialog> open_dialog(QWidget* parent, const batch_progress& p) {
    auto dialog = std::make_unique<QProgressDialog>(parent);
    dialog->setWindowTitle("Generating files \u2014 " + parent->windowTitle());
    // Not modal: the form is disabled instead, so that closing the window still reaches it and
    // stops the batch.
    dialog->setCancelButtonText("Cancel");
    dialog->setRange(0, bar_steps);
    // The batch, not the bar, decides when the dialog goes away.
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setMinimumDuration(0);
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    dialog->setLabel(label);
    if (auto* bar = dialog->findChild<QProgressBar*>())
        bar->setAccessibleName("Batch progress");
    // As wide as the widest label the batch can show, from the start, so that it neither widens
    // nor drifts off the window's centre as the figures grow; a long file name is cut short.
    batch_progress widest = p;
    widest.files_done = p.files_total;
    // A batch of random sizes may come to twice what its middle size gives.
    widest.batch_bytes_written =
        std::max(p.batch_bytes_total.value_or(0), 2 * p.batch_bytes_expected);
    widest.file_name = std::string(30, 'W');
    dialog->setLabelText(transfer_text().text(widest, false));
    dialog->setFixedWidth(dialog->sizeHint().width());
    dialog->show();
    return dialog;
}

// The label's text with its last line, the file's name, cut in its middle to fit.
QString fitted(const QLabel* label, QString text) {
    const auto last = text.lastIndexOf('\n');
    const QString name = text.mid(last + 1);
    return text.left(last + 1) +
           label->fontMetrics().elidedText(name, Qt::ElideMiddle, label->width());
}

} // namespace

progress_view::progress_view(QWidget* parent, std::chrono::milliseconds delay,
                             std::function<void()> cancel, taskbar_progress* taskbar)
    : parent_(parent), delay_(delay), cancel_(std::move(cancel)), taskbar_(taskbar) {}

void progress_view::show(const batch_progress& p, bool stopping) {
    const auto now = clock::now();
    if (!dialog_ && now - started_ < delay_)
        return;
    if (!update_due(p, now, stopping))
        return;
    if (!dialog_)
        open(p);
    redraw(p, now, stopping);
}

bool progress_view::update_due(const batch_progress& p, clock::time_point now,
                               bool stopping) const {
    return now - redrawn_ >= update_every || p.finishing != finishing_shown_ ||
           stopping != stopping_shown_;
}

void progress_view::open(const batch_progress& p) {
    dialog_ = open_dialog(parent_, p);
    // A progress dialog hides itself on Cancel, Escape or its close button, as though the work
    // were over; here the batch still makes its files safe, and the dialog says so in its place.
    auto* cancel = dialog_->findChild<QPushButton*>();
    if (cancel) {
        QObject::disconnect(cancel, nullptr, dialog_.get(), nullptr);
        QObject::connect(cancel, &QPushButton::clicked, dialog_.get(), [this] { cancel_(); });
    }
    // Its own shortcut for Escape, where it is the active window.
    for (QShortcut* escape : dialog_->findChildren<QShortcut*>()) {
        QObject::disconnect(escape, nullptr, dialog_.get(), nullptr);
        QObject::connect(escape, &QShortcut::activated, dialog_.get(), [this] { cancel_(); });
    }
    dialog_->installEventFilter(&stays_);
    QApplication::changeOverrideCursor(Qt::BusyCursor);
}

bool progress_view::staying::eventFilter(QObject*, QEvent* event) {
    const bool escape = event->type() == QEvent::KeyPress &&
                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    if (!escape && event->type() != QEvent::Close)
        return false;
    event->ignore();
    cancel();
    return true;
}

void progress_view::redraw(const batch_progress& p, clock::time_point now, bool stopping) {
    transfer_.note(now, p.batch_bytes_written);
    auto* label = dialog_->findChild<QLabel*>();
    const QString text = transfer_.text(p, stopping);
    dialog_->setLabelText(label ? fitted(label, text) : text);
    dialog_->setValue(bar_value(p));
    // Cancel has done its part once heard; it stays, greyed, so that the dialog keeps its size
    // and its place.
    if (p.finishing || stopping)
        if (auto* cancel = dialog_->findChild<QPushButton*>())
            cancel->setEnabled(false);
    tell_taskbar(p, stopping);
    redrawn_ = now;
    finishing_shown_ = p.finishing;
    stopping_shown_ = stopping;
}

void progress_view::tell_taskbar(const batch_progress& p, bool stopping) {
    if (!taskbar_)
        return;
    if (stopping)
        taskbar_->paused();
    else
        taskbar_->show(static_cast<double>(bar_value(p)) / bar_steps);
}

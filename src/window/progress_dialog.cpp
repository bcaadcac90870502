#include "progress_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

namespace {

// Often enough to look alive and to answer Cancel at once, seldom enough that drawing costs the
// batch nothing: an update costs about 0.1 ms, the creation of an empty file a fifth of that.
constexpr auto update_every = std::chrono::milliseconds(40);
// Between updates the event loop still runs this often, without drawing, for what asks of the
// window and waits for an answer: a screen reader reads the window one query at a time, and
// running an event loop with nothing to draw costs a few microseconds.
constexpr auto listen_every = std::chrono::milliseconds(5);

// A file this large gets its end shown at once: seeing the count of complete files move is the
// point of watching a batch of large files.
constexpr std::int64_t large_file = 64 * 1'048'576;

std::unique_ptr<QProgressDialog> open_dialog(QWidget* parent, const batch_progress& p) {
    auto dialog = std::make_unique<QProgressDialog>(parent);
    dialog->setWindowTitle(parent->windowTitle());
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

progress_follower::progress_follower(QWidget* parent, std::chrono::milliseconds delay,
                                     std::function<bool()> stop_asked, taskbar_progress* taskbar)
    : parent_(parent), delay_(delay), stop_asked_(std::move(stop_asked)), taskbar_(taskbar),
      window_shown_(parent->isVisible()) {}

bool progress_follower::follow(const batch_progress& p) {
    const auto now = clock::now();
    const bool stopping = stop_heard();
    if (!dialog_ && now - started_ < delay_)
        return !stopping;
    if (!update_due(p, now, stopping)) {
        if (dialog_ && now - listened_ >= listen_every)
            return listen();
        return !cancelled_ && !stopping;
    }
    redraw(p, now, stopping);
    const bool go_on = listen();
    redrawn_ = listened_;
    return go_on;
}

bool progress_follower::update_due(const batch_progress& p, clock::time_point now,
                                   bool stopping) const {
    const bool large_file_ended =
        p.files_done != files_done_shown_ && file_size_shown_ >= large_file;
    return now - redrawn_ >= update_every || large_file_ended || p.finishing != finishing_shown_ ||
           stopping != stopping_shown_;
}

void progress_follower::redraw(const batch_progress& p, clock::time_point now, bool stopping) {
    if (!dialog_) {
        dialog_ = open_dialog(parent_, p);
        QApplication::changeOverrideCursor(Qt::BusyCursor);
    }
    transfer_.note(now, p.batch_bytes_written);
    auto* label = dialog_->findChild<QLabel*>();
    const QString text = transfer_.text(p, stopping);
    dialog_->setLabelText(label ? fitted(label, text) : text);
    dialog_->setValue(bar_value(p));
    if (p.finishing || stopping)
        dialog_->setCancelButtonText(QString());
    tell_taskbar(p, stopping);
    files_done_shown_ = p.files_done;
    file_size_shown_ = p.file_bytes_total;
    finishing_shown_ = p.finishing;
    stopping_shown_ = stopping;
}

void progress_follower::tell_taskbar(const batch_progress& p, bool stopping) {
    if (!taskbar_)
        return;
    if (stopping || (p.finishing && cancelled_))
        taskbar_->paused();
    else
        taskbar_->show(static_cast<double>(bar_value(p)) / bar_steps);
}

// Runs the event loop once; returns whether the batch is to go on.
bool progress_follower::listen() {
    QApplication::processEvents();
    listened_ = clock::now();
    cancelled_ = dialog_->wasCanceled();
    window_closed_ = window_shown_ && !parent_->isVisible();
    return !cancelled_ && !stop_heard();
}

bool progress_follower::stop_heard() const {
    return window_closed_ || (stop_asked_ && stop_asked_());
}

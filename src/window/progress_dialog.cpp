#include "progress_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>

namespace {

constexpr int bar_steps = 1000;

// Room in the label for a batch of up to 100 TB whose size is not known up front.
constexpr std::int64_t widest_bytes = 99'999'999LL * 1'048'576;

// Whole files plus the share of the current one, or bytes when the batch's size is known.
int bar_value(const batch_progress& p) {
    double done;
    if (p.batch_bytes_total && *p.batch_bytes_total > 0)
        done =
            static_cast<double>(p.batch_bytes_written) / static_cast<double>(*p.batch_bytes_total);
    else {
        const double file_share = p.file_bytes_total > 0
                                      ? static_cast<double>(p.file_bytes_written) /
                                            static_cast<double>(p.file_bytes_total)
                                      : 0.0;
        done =
            (static_cast<double>(p.files_done) + file_share) / static_cast<double>(p.files_total);
    }
    return static_cast<int>(done * bar_steps);
}

QString label_text(const batch_progress& p) {
    if (p.finishing)
        return QString::fromUtf8("Finishing writes\u2026");
    return QString("%1 of %2 files done, %3 MB written")
        .arg(p.files_done)
        .arg(p.files_total)
        .arg(p.batch_bytes_written / 1'048'576);
}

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
    // As wide as the widest label the batch can show, from the start, so that it neither widens
    // nor drifts off the window's centre as the figures grow.
    batch_progress widest = p;
    widest.finishing = false;
    widest.files_done = p.files_total;
    widest.batch_bytes_written = std::max(p.batch_bytes_total.value_or(0), widest_bytes);
    dialog->setLabelText(label_text(widest));
    dialog->setFixedWidth(dialog->sizeHint().width());
    dialog->show();
    return dialog;
}

} // namespace

progress_callback progress_dialog_callback(QWidget* parent, std::chrono::milliseconds delay,
                                           std::unique_ptr<QProgressDialog>& dialog) {
    QElapsedTimer running;
    running.start();
    return [parent, delay, &dialog, running](const batch_progress& p) {
        if (!dialog) {
            if (running.elapsed() < delay.count())
                return true;
            dialog = open_dialog(parent, p);
            QApplication::changeOverrideCursor(Qt::BusyCursor);
        }
        dialog->setLabelText(label_text(p));
        dialog->setValue(bar_value(p));
        if (p.finishing)
            dialog->setCancelButtonText(QString());
        QApplication::processEvents();
        return !dialog->wasCanceled();
    };
}

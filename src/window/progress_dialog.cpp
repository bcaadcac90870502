#include "progress_dialog.h"

#include <QApplication>
#include <QElapsedTimer>

namespace {

constexpr int bar_steps = 1000;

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

std::unique_ptr<QProgressDialog> open_dialog(QWidget* parent) {
    auto dialog = std::make_unique<QProgressDialog>(parent);
    dialog->setWindowTitle(parent->windowTitle());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setCancelButtonText("Cancel");
    dialog->setRange(0, bar_steps);
    // The batch, not the bar, decides when the dialog goes away.
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setMinimumDuration(0);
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
            dialog = open_dialog(parent);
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

#include "progress_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <algorithm>
#include <deque>
#include <optional>

namespace {

using clock = std::chrono::steady_clock;

constexpr int bar_steps = 1000;

// Often enough to look alive and to answer Cancel at once, seldom enough that drawing costs the
// batch nothing: an update costs about 0.1 ms, the creation of an empty file a fifth of that.
constexpr auto update_every = std::chrono::milliseconds(40);
// Between updates the event loop still runs this often, without drawing, for what asks of the
// window and waits for an answer: a screen reader reads the window one query at a time, and
// running an event loop with nothing to draw costs a few microseconds.
constexpr auto listen_every = std::chrono::milliseconds(5);

// The speed is taken over this much of the recent past, and the time left is given once the
// speed has been measured over at least the shorter time.
constexpr auto speed_over = std::chrono::seconds(5);
constexpr auto steady_after = std::chrono::seconds(2);

// A file this large gets its end shown at once: seeing the count of complete files move is the
// point of watching a batch of large files.
constexpr std::int64_t large_file = 64 * 1'048'576;

constexpr double megabyte = 1'048'576.0;

// Whole files plus the share of the current one, or bytes where the batch's size is known.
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
    return static_cast<int>(std::clamp(done, 0.0, 1.0) * bar_steps);
}

QString whole(std::int64_t number) {
    return QLocale().toString(static_cast<qlonglong>(number));
}

QString megabytes(std::int64_t bytes) {
    return whole(static_cast<std::int64_t>(static_cast<double>(bytes) / megabyte));
}

QString time_left(clock::duration left) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left).count();
    if (seconds < 60)
        return QString("about %1 s left").arg(std::max<qlonglong>(seconds, 1));
    if (seconds < 3600)
        return QString("about %1 min left").arg((seconds + 30) / 60);
    return QString("about %1 h %2 min left").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

// The batch as a file transfer shows one: what is done of the whole, how fast it goes and how
// long it will take, and the file being written.
struct transfer {
    // Bytes written at recent updates, oldest first.
    std::deque<std::pair<clock::time_point, std::int64_t>> samples;

    void note(clock::time_point now, std::int64_t written) {
        samples.emplace_back(now, written);
        while (samples.size() > 2 && now - samples[1].first >= speed_over)
            samples.pop_front();
    }
    // Bytes a second over the recent past, once it is long enough to tell.
    std::optional<double> speed() const {
        if (samples.size() < 2 || samples.back().first - samples.front().first < steady_after)
            return std::nullopt;
        const double seconds =
            std::chrono::duration<double>(samples.back().first - samples.front().first).count();
        return static_cast<double>(samples.back().second - samples.front().second) / seconds;
    }

    QString text(const batch_progress& p, bool stopping) const {
        if (p.finishing || stopping) {
            const QString doing = stopping && !p.finishing
                                      ? QString("Stopping")
                                      : QString("Making the complete files safe on the device");
            // A stop heard while a file is written is told how many files wait for a flush
            // only once finishing starts, a moment later.
            if (!p.finishing && p.files_to_make_safe == 0)
                return QString("%1\u2026\n\n\n").arg(doing);
            return QString("%1\u2026\n%2 files still to be flushed\n\n")
                .arg(doing, whole(p.files_to_make_safe));
        }
        const QString amount =
            p.batch_bytes_total
                ? QString("%1 of %2 MB written")
                      .arg(megabytes(p.batch_bytes_written), megabytes(*p.batch_bytes_total))
                : QString("%1 of about %2 MB written (estimated from the middle size)")
                      .arg(megabytes(p.batch_bytes_written), megabytes(p.batch_bytes_expected));
        QString pace = "Measuring the speed\u2026";
        if (const auto per_second = speed()) {
            pace = QString("%1 MB/s").arg(QLocale().toString(*per_second / megabyte, 'f', 1));
            const std::int64_t left =
                std::max<std::int64_t>(p.batch_bytes_expected - p.batch_bytes_written, 0);
            if (*per_second > 0)
                pace += ", " + time_left(std::chrono::duration_cast<clock::duration>(
                                   std::chrono::duration<double>(left / *per_second)));
        }
        return QString("%1 of %2 files done\n%3\n%4\nWriting %5")
            .arg(whole(p.files_done), whole(p.files_total), amount, pace,
                 QString::fromStdString(p.file_name));
    }
};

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
    dialog->setLabelText(transfer().text(widest, false));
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

progress_callback progress_dialog_callback(QWidget* parent, std::chrono::milliseconds delay,
                                           std::unique_ptr<QProgressDialog>& dialog,
                                           std::function<bool()> stop_asked,
                                           taskbar_progress* taskbar) {
    struct state {
        clock::time_point started = clock::now(), shown{}, listened{};
        std::int64_t files_done_shown = 0;
        std::int64_t file_total_shown = 0;
        bool finishing_shown = false, stopping_shown = false, cancelled = false;
        // Closing the window, which only the event loop can do, stops the batch as Cancel does.
        bool window_shown = false, window_closed = false;
        transfer measured;
    };
    auto at = std::make_shared<state>();
    at->window_shown = parent->isVisible();
    return [parent, delay, &dialog, at, stop_asked, taskbar](const batch_progress& p) {
        const auto now = clock::now();
        const bool stopping = at->window_closed || (stop_asked && stop_asked());
        const bool file_ended =
            p.files_done != at->files_done_shown && at->file_total_shown >= large_file;
        const bool due = now - at->shown >= update_every || file_ended ||
                         p.finishing != at->finishing_shown || stopping != at->stopping_shown;
        if (!dialog && now - at->started < delay)
            return !stopping;
        const auto run_event_loop = [&] {
            QApplication::processEvents();
            at->listened = clock::now();
            at->cancelled = dialog->wasCanceled();
            at->window_closed = at->window_shown && !parent->isVisible();
            return !at->cancelled && !at->window_closed && !(stop_asked && stop_asked());
        };
        if (!due) {
            if (dialog && now - at->listened >= listen_every)
                return run_event_loop();
            return !at->cancelled && !stopping;
        }
        if (!dialog) {
            dialog = open_dialog(parent, p);
            QApplication::changeOverrideCursor(Qt::BusyCursor);
        }
        at->measured.note(now, p.batch_bytes_written);
        auto* label = dialog->findChild<QLabel*>();
        const QString text = at->measured.text(p, stopping);
        dialog->setLabelText(label ? fitted(label, text) : text);
        dialog->setValue(bar_value(p));
        if (p.finishing || stopping)
            dialog->setCancelButtonText(QString());
        if (taskbar && (stopping || (p.finishing && at->cancelled)))
            taskbar->paused();
        else if (taskbar)
            taskbar->show(static_cast<double>(bar_value(p)) / bar_steps);
        at->files_done_shown = p.files_done;
        at->file_total_shown = p.file_bytes_total;
        at->finishing_shown = p.finishing;
        at->stopping_shown = stopping;
        const bool go_on = run_event_loop();
        at->shown = at->listened;
        return go_on;
    };
}

/*
 * Turns the counts of a running batch into a position for the progress bar and into the text that
 * goes with it. The bar needs the counts alone, while the text also asks the speed meter, which
 * note() has to feed as bytes are written. A stopping or finishing batch branches off to its own
 * text before the meter is asked. Both texts have four lines, and their counts are written in the
 * way of the default locale.
 */
#include "transfer_text.h"

#include <QLocale>
#include <algorithm>

namespace {

using clock = transfer_text::clock;

// A double, so that dividing by it keeps the fraction the speed is shown with.
constexpr double megabyte = 1'048'576.0;

QString whole(std::int64_t number) {
    return QLocale().toString(static_cast<qlonglong>(number));
}

// Cuts down to whole megabytes: 1,572,864 bytes are told as 1.
QString megabytes(std::int64_t bytes) {
    return whole(static_cast<std::int64_t>(static_cast<double>(bytes) / megabyte));
}

// Under a second is told as 1 s, minutes are rounded to the nearest, and minutes after an hour are
// cut: 90 s gives 2 min, 3725 s gives 1 h 2 min.
QString time_left(clock::duration left) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left).count();
    if (seconds < 60)
        return QString("about %1 s left").arg(std::max<qlonglong>(seconds, 1));
    if (seconds < 3600)
        return QString("about %1 min left").arg((seconds + 30) / 60);
    return QString("about %1 h %2 min left").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

// What a stopped or finishing batch is doing, and how many complete files wait for their flush.
QString finishing_text(const batch_progress& p, bool stopping) {
    const QString doing = stopping && !p.finishing
                              ? QString("Stopping")
                              : QString("Making the complete files safe on the device");
    // A stop heard while a file is written is told how many files wait for a flush only once
    // finishing starts, a moment later.
    if (!p.finishing && p.files_to_make_safe == 0)
        return QString("%1\u2026\n\n\n").arg(doing);
    // The empty lines at the end keep the text at four lines, as tall as that of a running batch.
    return QString("%1\u2026\n%2 %3 still to be flushed\n\n")
        .arg(doing, whole(p.files_to_make_safe), p.files_to_make_safe == 1 ? "file" : "files");
}

QString amount_text(const batch_progress& p) {
    if (p.batch_bytes_total)
        return QString("%1 of %2 MB written")
            .arg(megabytes(p.batch_bytes_written), megabytes(*p.batch_bytes_total));
    return QString("%1 of about %2 MB written (estimated from the middle size)")
        .arg(megabytes(p.batch_bytes_written), megabytes(p.batch_bytes_expected));
}

} // namespace

int bar_value(const batch_progress& p) {
    double done;
    if (p.batch_bytes_total && *p.batch_bytes_total > 0) {
        done =
            static_cast<double>(p.batch_bytes_written) / static_cast<double>(*p.batch_bytes_total);
    } else {
        // An empty file counts as no share, which avoids dividing by zero. With 3 of 8 files done
        // and half of the fourth written, done is 3.5 / 8 = 0.4375 and the bar stands at 43.
        const double file_share = p.file_bytes_total > 0
                                      ? static_cast<double>(p.file_bytes_written) /
                                            static_cast<double>(p.file_bytes_total)
                                      : 0.0;
        done =
            (static_cast<double>(p.files_done) + file_share) / static_cast<double>(p.files_total);
    }
    // The cast cuts the fraction off, so the last step is reached only when done is 1 or more.
    return static_cast<int>(std::clamp(done, 0.0, 1.0) * bar_steps);
}

QString transfer_text::text(const batch_progress& p, bool stopping) const {
    if (p.finishing || stopping)
        return finishing_text(p, stopping);
    QString pace = "Measuring the speed\u2026";
    if (const auto per_second = meter_.speed()) {
        pace = QString("%1 MB/s").arg(QLocale().toString(*per_second / megabyte, 'f', 1));
        // The expected size can be an estimate, so the bytes written may pass it; the floor keeps
        // the rest from going negative.
        const std::int64_t left =
            std::max<std::int64_t>(p.batch_bytes_expected - p.batch_bytes_written, 0);
        if (const auto time = meter_.time_left(left))
            pace += ", " + time_left(*time);
    }
    // One arg() call fills in all the values together, so a "%1" inside a file name is left as it
    // is.
    return QString("%1 of %2 files done\n%3\n%4\nWriting %5")
        .arg(whole(p.files_done), whole(p.files_total), amount_text(p), pace,
             QString::fromStdString(p.file_name));
}

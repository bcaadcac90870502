/*
 * Follows a batch through its progress calls and turns the result into facts and a short text.
 * note() keeps the byte count and the names of complete files, while the clock runs from
 * construction, so facts() and text() each measure the time up to their own call.
 */
#include "batch_summary.h"

#include "number_text.h"
#include "shown_text.h"

#include <fmt/format.h>

namespace {

std::string duration(double seconds) {
    if (seconds < 60)
        return fmt::format("{:.1f} s", seconds);
    // Rounded before it is split, so 119.7 seconds gives "2 min 0 s" and never 60 in the seconds'
    // place.
    const auto whole = static_cast<std::int64_t>(seconds + 0.5);
    if (whole < 3600)
        return fmt::format("{} min {} s", whole / 60, whole % 60);
    return fmt::format("{} h {} min", whole / 3600, whole % 3600 / 60);
}

} // namespace

void batch_summary::note(const batch_progress& p) {
    facts_.bytes = p.batch_bytes_written;
    // Called before each file, so the name it holds when the count grows is the file just
    // complete.
    if (p.files_done > facts_.files) {
        // A call that leaves the count unchanged updates only the bytes, so last never names a
        // file still being written.
        facts_.files = p.files_done;
        facts_.last = p.file_name;
        if (facts_.first.empty())
            facts_.first = facts_.last;
    }
}

batch_facts batch_summary::facts() const {
    batch_facts now = facts_;
    now.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    return now;
}

std::string batch_summary::text() const {
    const batch_facts now = facts();
    if (now.files == 0)
        return {};
    const double megabytes = static_cast<double>(now.bytes) / 1'048'576;
    const size_unit unit = unit_for(now.bytes);
    // Only the 1024-byte unit shows a decimal; other amounts are rounded to a whole number.
    const double amount = static_cast<double>(now.bytes) / unit.bytes;
    std::string out =
        fmt::format("{} {} written in {}",
                    unit.bytes == 1024 ? fmt::format("{:.1f}", amount)
                                       : grouped(static_cast<std::uint64_t>(amount + 0.5)),
                    unit.name, duration(now.seconds));
    // A batch of empty files has no speed to show, and zero seconds would divide by zero.
    if (now.bytes > 0 && now.seconds > 0)
        out += fmt::format(", {:.1f} MB/s", megabytes / now.seconds);
    out += ".\n";
    out += now.files == 1 ? fmt::format("File: {}", shown_text(now.first))
                          : fmt::format("First file: {}\nLast file: {}", shown_text(now.first),
                                        shown_text(now.last));
    return out;
}

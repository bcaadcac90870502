#include "progress_line.h"

#include "shown_text.h"
#include "terminal_text.h"

#include <algorithm>
#include <fmt/format.h>
#include <utility>

namespace {

// A few times a second where a person watches; once a second in a log, which keeps every line.
constexpr auto terminal_every = std::chrono::milliseconds(250);
constexpr auto log_every = std::chrono::seconds(1);

// The amount in the unit, whole, as a line that changes many times a second shows it.
std::string amount_in(std::int64_t bytes, const size_unit& unit) {
    return fmt::format("{}", static_cast<std::int64_t>(static_cast<double>(bytes) / unit.bytes));
}

std::string time_left(speed_meter::clock::duration left) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left).count();
    if (seconds < 60)
        return fmt::format("about {} s left", std::max<long long>(seconds, 1));
    if (seconds < 3600)
        return fmt::format("about {} min left", (seconds + 30) / 60);
    return fmt::format("about {} h {} min left", seconds / 3600, seconds % 3600 / 60);
}

// How many characters the text shows, each UTF-8 sequence counted once.
std::size_t width(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The first characters of text that fit in width.
std::string head_of(const std::string& text, std::size_t room) {
    std::size_t at = 0;
    for (std::size_t characters = 0; at < text.size() && characters < room; ++characters) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return text.substr(0, at);
}

// The text with the middle of its last part, the name, left out so that it fits, one column
// short of the line, so that the cursor never wraps.
std::string fitted(const std::string& lead, const std::string& name, std::size_t columns) {
    const std::size_t room = columns > width(lead) + 1 ? columns - width(lead) - 1 : 0;
    if (width(name) <= room && width(lead) < columns)
        return lead + name;
    if (room < 5)
        return head_of(lead, columns > 1 ? columns - 1 : 0);
    const std::size_t keep = (room - 1) / 2;
    std::size_t head = 0, characters = 0;
    for (; head < name.size() && characters < keep; ++head)
        characters += (static_cast<unsigned char>(name[head]) & 0xC0) != 0x80;
    while (head < name.size() && (static_cast<unsigned char>(name[head]) & 0xC0) == 0x80)
        ++head;
    std::size_t tail = name.size();
    for (characters = 0; tail > head && characters < room - 1 - keep; --tail)
        characters += (static_cast<unsigned char>(name[tail - 1]) & 0xC0) != 0x80;
    return lead + name.substr(0, head) + "\u2026" + name.substr(tail);
}

} // namespace

std::string progress_line::update(const batch_progress& p, bool stopping, int columns) {
    const auto now = speed_meter::clock::now();
    meter_.note(now, p.batch_bytes_written);
    const bool changed = stopping != stopping_shown_ || p.finishing != finishing_shown_ ||
                         (redraw_ && columns != drawn_columns_);
    if (drawn_ && !changed && now - shown_ < (redraw_ ? terminal_every : log_every))
        return {};
    shown_ = now;
    drawn_ = true;
    stopping_shown_ = stopping;
    finishing_shown_ = p.finishing;
    if (!redraw_)
        return text(p, stopping, 0) + "\n";
    const std::string shown = text(p, stopping, static_cast<std::size_t>(std::max(columns, 2)));
    const std::size_t shown_width = width(shown);
    std::string line = erase_ ? erased(columns) + shown : "\r" + shown;
    if (!erase_ && drawn_width_ > shown_width)
        line += std::string(drawn_width_ - shown_width, ' ');
    drawn_width_ = shown_width;
    drawn_columns_ = columns;
    return line + "\r";
}

std::string progress_line::clear(int columns) {
    if (!redraw_ || !drawn_)
        return "";
    drawn_ = false;
    const std::string line =
        erase_ ? erased(columns) : fmt::format("\r{}\r", std::string(drawn_width_, ' '));
    drawn_width_ = 0;
    return line;
}

// The row cleared from its start, and where the terminal was narrowed since the line was drawn,
// the rows below that it may have wrapped the line onto, the cursor kept where it was. Clearing to
// the end of the screen instead would, from its top row, push the whole screen into some
// terminals' history, as tmux does.
std::string progress_line::erased(int columns) const {
    const std::size_t now = static_cast<std::size_t>(std::max(columns, 1));
    const std::size_t rows_below =
        columns < drawn_columns_ && drawn_width_ > 0 ? (drawn_width_ - 1) / now : 0;
    if (rows_below == 0)
        return "\r\x1b[K";
    std::string line = "\r\x1b"
                       "7";
    for (std::size_t row = 0; row < rows_below; ++row)
        line += "\x1b[B\x1b[K";
    return line + "\x1b"
                  "8\x1b[K";
}

std::string progress_line::text(const batch_progress& p, bool stopping, std::size_t columns) const {
    if (p.finishing || stopping) {
        std::string doing = stopping && !p.finishing
                                ? "Stopping\u2026"
                                : "Making the complete files safe on the device\u2026";
        if (p.files_to_make_safe != 0)
            doing = fmt::format("{} {} {} still to be flushed", doing, p.files_to_make_safe,
                                p.files_to_make_safe == 1 ? "file" : "files");
        return columns == 0 ? doing : head_of(doing, columns - 1);
    }
    const std::int64_t total = p.batch_bytes_total.value_or(p.batch_bytes_expected);
    const size_unit unit = unit_for(total);
    std::string lead =
        fmt::format("{} of {} files, {} of {}{} {}", p.files_done, p.files_total,
                    amount_in(p.batch_bytes_written, unit), p.batch_bytes_total ? "" : "about ",
                    amount_in(total, unit), unit.name);
    if (const auto per_second = meter_.speed()) {
        lead += fmt::format(", {:.1f} MB/s", *per_second / 1'048'576);
        const std::int64_t left =
            std::max<std::int64_t>(p.batch_bytes_expected - p.batch_bytes_written, 0);
        if (const auto time = meter_.time_left(left))
            lead += ", " + time_left(*time);
    }
    lead += ", writing ";
    if (!redraw_)
        return lead + shown_text(p.file_name);
    return fitted(lead, quoted_for_terminal(shown_text(p.file_name)), columns);
}

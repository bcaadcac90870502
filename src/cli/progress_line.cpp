#include "progress_line.h"

#include "shown_text.h"

#include <algorithm>
#include <fmt/format.h>

namespace {

// A few times a second where a person watches; once a second in a log, which keeps every line.
constexpr auto terminal_every = std::chrono::milliseconds(250);
constexpr auto log_every = std::chrono::seconds(1);

std::string megabytes(std::int64_t bytes) {
    return fmt::format("{}", bytes / 1'048'576);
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

// The text with the middle of its last part, the name, left out so that it fits.
std::string fitted(const std::string& lead, const std::string& name, std::size_t columns) {
    const std::size_t room = columns > width(lead) + 1 ? columns - width(lead) - 1 : 0;
    if (width(name) <= room)
        return lead + name;
    if (room < 5)
        return lead.substr(0, std::min(lead.size(), columns > 1 ? columns - 1 : 0));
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

std::string progress_line::update(const batch_progress& p, bool stopping) {
    const auto now = speed_meter::clock::now();
    meter_.note(now, p.batch_bytes_written);
    const bool changed = stopping != stopping_shown_ || p.finishing != finishing_shown_;
    if (drawn_ && !changed && now - shown_ < (redraw_ ? terminal_every : log_every))
        return {};
    shown_ = now;
    drawn_ = true;
    stopping_shown_ = stopping;
    finishing_shown_ = p.finishing;
    std::string line = redraw_ ? "\r" : "";
    line += text(p, stopping);
    line += redraw_ ? "\x1b[K" : "\n";
    return line;
}

std::string progress_line::clear() const {
    return redraw_ && drawn_ ? "\r\x1b[K" : "";
}

std::string progress_line::text(const batch_progress& p, bool stopping) const {
    if (p.finishing || stopping) {
        const std::string doing = stopping && !p.finishing
                                      ? "Stopping\u2026"
                                      : "Making the complete files safe on the device\u2026";
        if (p.files_to_make_safe == 0)
            return doing;
        return fmt::format("{} {} {} still to be flushed", doing, p.files_to_make_safe,
                           p.files_to_make_safe == 1 ? "file" : "files");
    }
    std::string lead =
        fmt::format("{} of {} files, {} of {}{} MB", p.files_done, p.files_total,
                    megabytes(p.batch_bytes_written), p.batch_bytes_total ? "" : "about ",
                    megabytes(p.batch_bytes_total.value_or(p.batch_bytes_expected)));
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
    return fitted(lead, shown_text(p.file_name), static_cast<std::size_t>(columns_));
}

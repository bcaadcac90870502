/*
 * Puts a press's verdict into lines of text, some of them marked as warnings. A refusal or a count
 * of zero gives one line alone; otherwise the names come first, then what the verdict found
 * against the batch. The form's overload first gets its verdict within line_limits, so a large
 * batch is looked at only in part.
 */
#include "preview.h"

#include "number_text.h"
#include "shown_text.h"

#include <fmt/format.h>

namespace {

constexpr std::uint64_t megabyte = 1'048'576;

std::string joined(const std::vector<preview::line>& lines, bool warnings_only) {
    std::string out;
    for (const preview::line& line : lines)
        if (!warnings_only || line.warning)
            out += (out.empty() ? "" : "\n") + line.text;
    return out;
}

std::string names_line(const press_verdict& verdict) {
    const std::string where = shown_text(verdict.folder + "/" + verdict.name_of(verdict.start));
    if (verdict.count == 1)
        return where;
    // The last number is start + count - 1: 3 files from 5 end at 7. The folder is shown with the
    // first name only.
    return fmt::format("{} \u2026 {}", where,
                       shown_text(verdict.name_of(verdict.start + verdict.count - 1)));
}

std::string files_before(std::int64_t files) {
    return files == 1 ? "1 file" : grouped(static_cast<std::uint64_t>(files)) + " files";
}

// Where the files are numbered from start.
std::string stop_line(const press_verdict::stop_at& stop, std::int64_t start) {
    // Counts the files made before the stop, not its number: a stop at file 8 of a batch that
    // starts at 5 comes after 3 files.
    const std::int64_t before = stop.number - start;
    const std::string when =
        before == 0 ? "at once" : fmt::format("there, after {}", files_before(before));
    if (stop.taken && stop.certain)
        return fmt::format("'{}' already exists: the batch would stop {}.", shown_text(stop.path),
                           when);
    if (stop.taken)
        return fmt::format("'{}' already exists: the batch would stop {}, should it draw that "
                           "extension.",
                           shown_text(stop.path), when);
    return fmt::format("The batch {} stop at file {}: {}", stop.certain ? "would" : "may",
                       grouped(static_cast<std::uint64_t>(stop.number)), stop.text);
}

std::string room_line(const press_verdict::room& room) {
    // Whole division drops the rest, so 3,000,000 bytes show as 2 MB.
    return fmt::format("The batch may take up to {} MB, and the folder's disk has {} MB free.",
                       grouped(room.most_bytes / megabyte), grouped(room.free_bytes / megabyte));
}

} // namespace

std::string preview::text() const {
    return joined(lines, false);
}

std::string preview::warnings() const {
    return joined(lines, true);
}

// Leaves go_on empty; preview_worker sets its own, to end a look no longer wanted.
verdict_limits line_limits() {
    verdict_limits limits;
    limits.names = 100'000;
    limits.folders = 10'000;
    return limits;
}

preview preview_of(const press_verdict& verdict) {
    // These two returns must come before names_line: name_of needs the parsed pattern, which a
    // verdict may lack when it is refused or has no files.
    if (verdict.refusal)
        return {{{verdict.refusal->text, true}}};
    if (verdict.count == 0)
        return {{{"No file would be made."}}};
    preview said{{{names_line(verdict)}}};
    if (verdict.taken_as_it_stands)
        said.lines.push_back({fmt::format("'{}' has no plain {{i}}, so it is taken as it stands, "
                                          "with the number after it.",
                                          shown_text(verdict.name_pattern)),
                              true});
    // A stop explains by itself why the look ended early, so the partial look is told only without
    // one. That line is no warning, and warnings() leaves it out.
    if (verdict.stop)
        said.lines.push_back({stop_line(*verdict.stop, verdict.start), true});
    else if (verdict.looked < verdict.count)
        said.lines.push_back(
            {fmt::format("Looked for names already taken among the first {} of the {} files.",
                         grouped(static_cast<std::uint64_t>(verdict.looked)),
                         grouped(static_cast<std::uint64_t>(verdict.count)))});
    if (verdict.short_of_room)
        said.lines.push_back({room_line(*verdict.short_of_room), true});
    return said;
}

preview preview_of(const form_texts& form) {
    return preview_of(verdict_of(form, line_limits()));
}

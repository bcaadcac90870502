#include "batch_message.h"

#include "shown_text.h"

#include <algorithm>
#include <fmt/format.h>
#include <initializer_list>
#include <string_view>

namespace {

// One line each.
std::string listed(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += (out.empty() ? "" : "\n") + line;
    return out;
}

// Said in place of "Success" when the folder's path no longer leads to the folder the batch
// wrote into by its end; with the count of a batch that wrote every file.
std::string where_the_files_are(const std::string& folder, const folder_at_path& now,
                                std::int64_t complete) {
    if (now.leads == folder_at_path::held)
        return {};
    if (now.leads == folder_at_path::unreachable)
        return fmt::format("'{}' could no longer be reached at the end of the batch: {}.",
                           shown_text(folder), now.reason);
    const std::string where = "in the folder that was at that path when the batch began";
    return fmt::format(
        "'{}' is no longer the folder this batch wrote into: another program moved it or put "
        "another in its place while the batch ran. {}",
        shown_text(folder),
        complete > 0
            ? fmt::format("All {} files are complete and safe, {}.", complete, where)
            : fmt::format("Every file this message does not name is complete and safe, {}.",
                          where));
}

// The unit a file's size reads best in, where a tenth of it tells the size exactly, as for a whole
// or a half; otherwise the finest one it is a whole number of, so that a file is never said to be
// of a size it is not.
size_unit unit_of_file(std::int64_t size) {
    const size_unit best = unit_for(size);
    const auto half = static_cast<std::int64_t>(best.bytes) / 2;
    if (half == 0 || size % half == 0)
        return best;
    return size % 1024 == 0 ? size_unit{1024, "KiB"} : size_unit{1, "bytes"};
}

// A size in that unit, with a tenth where it is no whole number of it.
std::string in_unit(std::int64_t bytes, const size_unit& unit) {
    const auto whole = static_cast<std::int64_t>(unit.bytes);
    if (bytes % whole == 0)
        return fmt::format("{} {}", bytes / whole, unit.name);
    return fmt::format("{:.1f} {}", std::max(0.1, static_cast<double>(bytes) / unit.bytes),
                       unit.name);
}

// What a full disk leaves: the file it stopped at as far as it got, and those before it whole.
std::string as_far_as_it_got(const batch_progress& state) {
    const std::string before = state.files_done == 0   ? ""
                               : state.files_done == 1 ? "; the file before it is complete"
                                                       : fmt::format("; the {} files before it are "
                                                                     "complete",
                                                                     state.files_done);
    const size_unit unit = unit_of_file(state.file_bytes_total);
    return fmt::format("It stays as far as it got, {} of its {}{}.",
                       in_unit(state.file_bytes_written, unit),
                       in_unit(state.file_bytes_total, unit), before);
}

// The parts of a message, each after a blank line, leaving out those that are empty.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts)
        if (!part.empty())
            out += (out.empty() ? "" : "\n\n") + std::string(part);
    return out;
}

batch_left::reason reason_of(const std::optional<batch_failure>& failure, bool moved) {
    using kind = batch_failure::kind;
    if (!failure)
        return moved ? batch_left::reason::moved : batch_left::reason::other;
    switch (failure->of) {
    case kind::no_room:
        return batch_left::reason::no_room;
    case kind::device:
        return batch_left::reason::device;
    case kind::exists:
        return batch_left::reason::exists;
    case kind::other:
        break;
    }
    return batch_left::reason::other;
}

std::string cancelled_text(std::int64_t files_done) {
    return fmt::format("The batch was cancelled; complete files: {}.", files_done);
}

} // namespace

generate_cancelled::generate_cancelled(std::int64_t done)
    : std::runtime_error(cancelled_text(done)), files_done(done) {}

void report(const batch_plan& plan, const batch_progress& state, const writing_end& written,
            const batch_ending& ending) {
    const std::optional<batch_failure>& failure =
        written.failure ? written.failure : ending.failure;
    const bool complete =
        written.how == writing_end::all_written && !failure && ending.unsafe.empty();
    const std::string unsafe = listed(ending.unsafe);
    std::string moved;
    for (const batch_ending::moved_folder& folder : ending.moved)
        moved = joined({moved, where_the_files_are(folder.path, folder.now,
                                                   complete ? plan.asked.files_len : 0)});
    batch_left left = ending.left;
    left.why = reason_of(failure, !ending.moved.empty());
    if (failure) {
        const bool full = failure->of == batch_failure::kind::no_room;
        raise(failure->of,
              joined({failure->text, full ? as_far_as_it_got(state) : "", unsafe, moved}),
              ending.unsafe, left);
    }
    const std::string more = joined({unsafe, moved});
    if (written.how == writing_end::cancelled && more.empty())
        throw generate_cancelled(state.files_done);
    if (written.how == writing_end::cancelled)
        throw generate_error(joined({cancelled_text(state.files_done), more}), ending.unsafe, left);
    if (!more.empty())
        throw generate_error(more, ending.unsafe, left);
}

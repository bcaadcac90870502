#include "generator.h"

#include "batch_files.h"
#include "name_pattern.h"
#include "random_source.h"
#include "shown_text.h"

#include <algorithm>
#include <fmt/format.h>
#include <limits>
#include <string_view>

namespace {

constexpr std::int64_t megabyte = 1'048'576;

// What a batch may leave in memory waiting for the device: enough to keep it busy, little enough
// that the progress shown is what the device holds.
constexpr std::int64_t max_waiting = 64 * megabyte;

// Complete files flushed together once write-back has put their data on the device: the first
// flush of a group commits the journal for all of them, and each of the others costs one flush of
// the device's cache (see bench/flush_sweep). Fewer where the process may open fewer files.
constexpr std::size_t flush_group = 256;

std::string pick_ext(const std::optional<std::string>& selected_ext) {
    if (selected_ext && !selected_ext->empty())
        return *selected_ext;
    std::uniform_int_distribution<std::size_t> pick(0, extentions.size() - 1);
    return std::string(extentions[pick(random_engine())]);
}

std::int64_t pick_megabytes(std::int64_t min_size, std::int64_t max_size) {
    if (min_size > max_size)
        throw generate_error(fmt::format("The size range is empty: the min size of {} MB is "
                                         "greater than the max size of {} MB.",
                                         min_size, max_size));
    std::uniform_int_distribution<std::int64_t> pick(min_size, max_size);
    return pick(random_engine());
}

constexpr std::int64_t max_megabytes = std::numeric_limits<std::int64_t>::max() / megabyte;

// Judged once for the batch: a size drawn per file would fail at a random file, quoting a random
// draw.
void check_max_size(std::int64_t max_size) {
    if (max_size > max_megabytes)
        throw generate_error(fmt::format(
            "The max size of {} MB is too large; the largest is {} MB.", max_size, max_megabytes));
}

std::int64_t byte_count(std::int64_t megabytes) {
    return megabytes <= 0 ? 0 : megabytes * megabyte;
}

// What the batch comes to if each file gets the middle of the range, for a progress bar: a
// batch of millions of files of random sizes comes close to it.
std::int64_t expected_total(std::int64_t files_len, std::int64_t min_size, std::int64_t max_size) {
    const double middle = (byte_count(min_size) + byte_count(max_size)) / 2.0;
    return static_cast<std::int64_t>(
        std::min(middle * static_cast<double>(files_len),
                 static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2)));
}

// The batch's size is known up front only when every file gets the same one.
std::optional<std::int64_t> known_total(std::int64_t files_len, std::int64_t min_size,
                                        std::int64_t max_size) {
    if (min_size != max_size)
        return std::nullopt;
    if (min_size <= 0)
        return 0;
    if (min_size > max_megabytes / files_len)
        return std::nullopt;
    return files_len * min_size * megabyte;
}

// Writes the files one by one; throws generate_cancelled or the first failure. Whatever it
// created is left to the batch's files to flush.
void write_batch(batch_progress& state, std::optional<batch_files>& files,
                 const std::string& folder, const std::string& name_pattern, std::int64_t min_size,
                 std::int64_t max_size, const std::optional<std::string>& selected_ext,
                 const std::function<bool()>& go_on) {
    for (std::int64_t number = 1; number <= state.files_total; ++number) {
        if (!go_on())
            throw generate_cancelled(state.files_done);
        const std::string ext = pick_ext(selected_ext);
        const std::string name = base_name(name_pattern, number) + "." + ext;
        const std::int64_t file_size = byte_count(pick_megabytes(min_size, max_size));
        state.file_name = name;
        state.file_bytes_written = 0;
        state.file_bytes_total = file_size;

        if (!files)
            files.emplace(folder, folder + "/" + name, max_waiting, flush_group);
        const bool complete = files->write_file(name, file_size, [&](std::int64_t length) {
            state.file_bytes_written += length;
            state.batch_bytes_written += length;
            // Told between the flushes of a group, which go on even once the batch is stopped.
            state.files_to_make_safe = length == 0 ? files->files_to_make_safe() : 0;
            return go_on();
        });
        if (!complete) {
            state.batch_bytes_written -= state.file_bytes_written;
            state.file_bytes_written = 0;
            throw generate_cancelled(state.files_done);
        }
        ++state.files_done;
        state.file_bytes_written = 0;
        state.file_bytes_total = 0;
    }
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

// A size as the form gives sizes, with a tenth for a file cut short.
std::string megabytes(std::int64_t bytes) {
    if (bytes % megabyte == 0)
        return fmt::format("{} MB", bytes / megabyte);
    return fmt::format("{:.1f} MB", std::max(0.1, static_cast<double>(bytes) / megabyte));
}

// What a full disk leaves: the file it stopped at as far as it got, and those before it whole.
std::string as_far_as_it_got(const batch_progress& state) {
    const std::string before = state.files_done == 0   ? ""
                               : state.files_done == 1 ? "; the file before it is complete"
                                                       : fmt::format("; the {} files before it are "
                                                                     "complete",
                                                                     state.files_done);
    return fmt::format("It stays as far as it got, {} of its {}{}.",
                       megabytes(state.file_bytes_written), megabytes(state.file_bytes_total),
                       before);
}

// The parts of a message, each after a blank line, leaving out those that are empty.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts)
        if (!part.empty())
            out += (out.empty() ? "" : "\n\n") + std::string(part);
    return out;
}

} // namespace

generate_cancelled::generate_cancelled(std::int64_t done)
    : std::runtime_error(fmt::format("The batch was cancelled; complete files: {}.", done)),
      files_done(done) {}

void generate_files(std::int64_t files_len, const std::string& folder,
                    const std::string& name_pattern, std::int64_t min_size, std::int64_t max_size,
                    const std::optional<std::string>& selected_ext,
                    const progress_callback& progress) {
    if (files_len <= 0)
        return;
    check_names_differ(name_pattern, files_len);
    check_max_size(max_size);
    batch_progress state;
    state.files_total = files_len;
    state.batch_bytes_total = known_total(files_len, min_size, max_size);
    state.batch_bytes_expected = state.batch_bytes_total.value_or(
        expected_total(files_len, std::max<std::int64_t>(min_size, 0), max_size));
    std::optional<batch_files> files;
    // Every outcome, success, cancel or failure, flushes what the batch created before the
    // caller hears of it, so that no file it reports can still be lost. Returns what else the
    // user must know: the files and folders that are not safe, and where the folder went.
    const auto finish = [&](bool stopped) -> std::string {
        state.finishing = true;
        const auto tell = [&](std::int64_t files_to_make_safe) {
            state.files_to_make_safe = files_to_make_safe;
            if (progress)
                progress(state);
        };
        tell(files ? files->files_to_make_safe() : 0);
        if (!files)
            return {};
        std::string unsafe;
        try {
            unsafe = files->finish(stopped, tell);
        } catch (const generate_error& failure) {
            unsafe = failure.what();
        }
        const folder_at_path now = files->where_path_leads();
        files.reset();
        return joined(
            {unsafe, where_the_files_are(folder, now, !stopped && unsafe.empty() ? files_len : 0)});
    };
    try {
        write_batch(state, files, folder, name_pattern, min_size, max_size, selected_ext,
                    [&] { return !progress || progress(state); });
    } catch (const generate_cancelled& cancelled) {
        if (const std::string more = finish(true); !more.empty())
            throw generate_error(joined({cancelled.what(), more}));
        throw;
    } catch (const no_room& full) {
        throw generate_error(joined({full.what(), as_far_as_it_got(state), finish(true)}));
    } catch (const std::exception& first) {
        // The first failure is what stopped the batch; what follows says which earlier files
        // are not safe either.
        if (const std::string more = finish(true); !more.empty())
            throw generate_error(joined({first.what(), more}));
        throw;
    }
    if (const std::string more = finish(false); !more.empty())
        throw generate_error(more);
}

#include "generator.h"

#include "name_pattern.h"
#include "random_source.h"
#include "write_behind.h"
#include "zero_file.h"

#include <fmt/format.h>
#include <limits>

namespace {

constexpr std::int64_t megabyte = 1'048'576;

// What a batch may leave in memory waiting for the device: enough to keep it busy, little enough
// that the progress shown is what the device holds.
constexpr std::int64_t max_waiting = 64 * megabyte;

// Complete files flushed together once write-back has put their data on the device: the first
// flush of a group commits the journal for all of them, and each of the others costs one flush of
// the device's cache. A group, plus the files whose pieces are still on their way, stays well
// below the 1,024 descriptors a desktop session allows by default (see bench/flush_sweep).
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
// created is left to `behind` to flush.
void write_batch(batch_progress& state, write_behind& behind, const std::string& folder,
                 const std::string& name_pattern, std::int64_t min_size, std::int64_t max_size,
                 const std::optional<std::string>& selected_ext,
                 const std::function<bool()>& go_on) {
    for (std::int64_t number = 1; number <= state.files_total; ++number) {
        if (!go_on())
            throw generate_cancelled(state.files_done);
        const std::string ext = pick_ext(selected_ext);
        const std::string file_name = folder + "/" + base_name(name_pattern, number) + "." + ext;
        const std::int64_t file_size = byte_count(pick_megabytes(min_size, max_size));
        state.file_bytes_written = 0;
        state.file_bytes_total = file_size;

        const native_file file = create_new_file(file_name);
        behind.next_file(file, file_name);
        bool complete;
        try {
            complete = write_zeros(file, file_name, file_size, [&](const written_piece& piece) {
                behind.written(piece);
                state.file_bytes_written += piece.length;
                state.batch_bytes_written += piece.length;
                return go_on();
            });
        } catch (...) {
            behind.forget_current();
            abandon_file(file);
            throw;
        }
        if (!complete) {
            // The batch created this file a moment ago, so removing it loses nothing.
            behind.forget_current();
            abandon_file(file);
            remove_new_file(file_name);
            state.batch_bytes_written -= state.file_bytes_written;
            state.file_bytes_written = 0;
            throw generate_cancelled(state.files_done);
        }
        close_file(file, file_name);
        behind.file_done();
        ++state.files_done;
        state.file_bytes_written = 0;
        state.file_bytes_total = 0;
    }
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
    write_behind behind(max_waiting, flush_group);
    // Every outcome, success, cancel or failure, flushes what the batch created before the
    // caller hears of it, so that no file it reports can still be lost.
    const auto finish = [&] {
        state.finishing = true;
        const auto tell = [&] {
            if (progress)
                progress(state);
        };
        tell();
        behind.finish(tell);
    };
    try {
        write_batch(state, behind, folder, name_pattern, min_size, max_size, selected_ext,
                    [&] { return !progress || progress(state); });
    } catch (const generate_cancelled&) {
        finish();
        throw;
    } catch (const std::exception& first) {
        try {
            finish();
        } catch (const generate_error& flush) {
            // The first failure is what the user acted on; the flush failure says which earlier
            // file is not safe either.
            throw generate_error(fmt::format("{}\n\n{}", first.what(), flush.what()));
        }
        throw;
    }
    finish();
}

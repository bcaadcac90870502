#include "batch_writer.h"

#include "extentions.h"

namespace {

// What a batch may leave in memory waiting for the device: enough to keep it busy, little enough
// that the progress shown is what the device holds.
constexpr std::int64_t max_waiting = 64 * megabyte;

// Complete files flushed together once write-back has put their data on the device: the first
// flush of a group commits the journal for all of them, and each of the others costs one flush of
// the device's cache (see bench/flush_sweep). Fewer where the process may open fewer files.
constexpr std::size_t flush_group = 256;

// The name of the batch's file of that ordinal (1 for its first) as far as its folder goes: a
// drawn extension holds no separator, so any of them leads into the same folder.
std::string name_again(const batch_plan& plan, std::int64_t ordinal) {
    const std::optional<std::string>& ext = plan.asked.selected_ext;
    const bool fixed = ext && !ext->empty();
    return plan.names.base_name(plan.asked.start + ordinal - 1) + "." +
           (fixed ? *ext : std::string(extentions.front()));
}

} // namespace

batch_writer::batch_writer(batch_plan& plan, const progress_callback& progress)
    : plan_(plan), progress_(progress), content_(plan.asked.content, plan.asked.seed) {
    state_.files_total = plan.asked.files_len;
    state_.batch_bytes_total = plan.known_total();
    state_.batch_bytes_expected = plan.expected_total();
}

writing_end batch_writer::write_all() {
    const std::int64_t count = plan_.asked.files_len;
    for (std::int64_t drawn = 1; drawn <= count; ++drawn) {
        if (!go_on())
            return {writing_end::cancelled};
        batch_files::file_end end;
        try {
            const batch_plan::file file = plan_.draw_next();
            drawn_ += file.size;
            state_.batch_bytes_expected = plan_.expected_total(drawn_, count - drawn);
            const std::string& folder = plan_.asked.folder;
            if (!files_)
                files_.emplace(folder, folder + "/" + file.name, max_waiting, flush_group,
                               [this](std::int64_t ordinal) { return name_again(plan_, ordinal); });
            end = write_one(file);
        } catch (const std::exception& e) {
            return {writing_end::failed, failure_of(e)};
        }
        if (end == batch_files::file_end::cancelled)
            return {writing_end::cancelled};
        if (end == batch_files::file_end::failed)
            return {writing_end::failed};
        ++state_.files_done;
        state_.file_bytes_written = 0;
        state_.file_bytes_total = 0;
    }
    return {};
}

batch_files::file_end batch_writer::write_one(const batch_plan::file& file) {
    state_.file_name = file.name;
    state_.file_bytes_written = 0;
    state_.file_bytes_total = file.size;
    content_.start_file(file.number, file.size);
    const auto end = files_->write_file(file.name, file.size, content_, [&](std::int64_t bytes) {
        state_.file_bytes_written += bytes;
        state_.batch_bytes_written += bytes;
        // Told between the flushes of a group, which go on even once the batch is stopped.
        state_.files_to_make_safe = bytes == 0 ? files_->files_to_make_safe() : 0;
        return go_on();
    });
    if (end == batch_files::file_end::cancelled) {
        state_.batch_bytes_written -= state_.file_bytes_written;
        state_.file_bytes_written = 0;
    }
    return end;
}

batch_ending batch_writer::finish(bool stopped) {
    state_.finishing = true;
    const auto tell = [&](std::int64_t files_to_make_safe) {
        state_.files_to_make_safe = files_to_make_safe;
        if (progress_)
            progress_(state_);
    };
    tell(files_ ? files_->files_to_make_safe() : 0);
    if (!files_)
        return {};
    batch_ending ending = files_->finish(stopped, tell);
    files_.reset();
    return ending;
}

// Writing a batch's files: each created, filled piece by piece and closed, and what fails noted.
#include "batch_files.h"

#include "batch_records.h"
#include "device_flush.h"
#include "file_error.h"
#include "full_disk.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

using clock = std::chrono::steady_clock;

// Files remembered while an earlier one is not safe yet, in case a failure must name or remove
// them; at this many, everything is flushed, so that memory stays small in a batch of millions.
constexpr std::size_t max_records = 16384;

// Folders held open for new entries; a pattern that leads each file into a folder of its own
// gets its folders flushed and closed at this many.
constexpr std::size_t max_folders = 64;

// The next piece: as large as the pace says, but ending on a multiple of its own size, so that
// once the pace has settled every piece starts on the grid of 4 MiB, as the device's requests do.
std::int64_t next_piece(std::int64_t offset, std::int64_t left, std::int64_t pace) {
    return std::min(left, pace - offset % pace);
}

} // namespace

batch_files::batch_files(const std::string& folder, const std::string& first_file,
                         std::int64_t limit, std::size_t hold)
    : folder_(open_folder(folder, first_file)), identity_(identity_of(folder_)), limit_(limit),
      hold_(std::max<std::size_t>(files_to_hold(folder_, hold), 1)) {}

batch_files::~batch_files() {
    for (const auto& file : records_)
        release(*file);
    records_.clear();
    folders_.clear();
    emptied_.clear();
    close_folder(folder_);
}

batch_files::file_end batch_files::write_file(const std::string& name, std::int64_t size,
                                              const progress_told& tell) {
    file_record* file = create(name, tell);
    if (file) {
        file->name = name;
        file->size = size;
    }
    for (std::int64_t offset = 0; file && !stopped_ && offset < size;) {
        const std::int64_t length = next_piece(offset, size - offset, write_pace_.size);
        write_piece(*file, offset, length, tell);
        offset += length;
        if (!stopped_ && !tell(length)) {
            // The batch created this file a moment ago, so removing it loses nothing.
            abandon_file(file->writer.handle);
            remove(*file);
            return file_end::cancelled;
        }
    }
    if (file && !stopped_)
        close(*file, tell);
    if (stopped_) {
        if (file && file->writer.handle != no_file)
            abandon_file(std::exchange(file->writer.handle, no_file));
        return file_end::failed;
    }
    file->whole = true;
    ++complete_;
    last_complete_ = name;
    drop_safe_records();
    if (records_.size() >= max_records)
        flush_group(tell);
    return stopped_ ? file_end::failed : file_end::complete;
}

batch_files::file_record* batch_files::create(const std::string& name, const progress_told& tell) {
    const entry_place place = place_of(name);
    const std::string path = path_in(folder_, name);
    const std::shared_ptr<folder_record> folder = entry_folder(place.folder_part, path, tell);
    if (!folder)
        return nullptr;
    auto file = std::make_unique<file_record>();
    if (!attempt(nullptr,
                 [&] { file->writer = create_new_file(folder->folder, place.entry, path); }))
        return nullptr;
    file->path = path;
    file->folder = folder;
    file->entry = place.entry;
    file->change = ++folder->changes;
    records_.push_back(std::move(file));
    return records_.back().get();
}

std::shared_ptr<batch_files::folder_record>
batch_files::entry_folder(const std::string& folder_part, const std::string& path,
                          const progress_told& tell) {
    if (const auto found = folders_.find(folder_part); found != folders_.end())
        return found->second;
    if (folders_.size() >= max_folders || held_ + folders_.size() >= hold_) {
        flush_group(tell);
        if (stopped_)
            return nullptr;
        folders_.clear();
    }
    std::shared_ptr<folder_record> opened;
    if (!attempt(nullptr, [&] {
            opened = std::make_shared<folder_record>(open_entry_folder(folder_, folder_part, path));
        }))
        return nullptr;
    const file_identity identity = identity_of(opened->folder);
    const auto [seen, first] =
        seen_.try_emplace(folder_part, seen_folder{opened->folder, identity});
    seen->second.moved = seen->second.moved || (!first && seen->second.identity != identity);
    return folders_.emplace(folder_part, opened).first->second;
}

void batch_files::write_piece(file_record& file, std::int64_t offset, std::int64_t length,
                              const progress_told& tell) {
    const auto started = clock::now();
    try {
        write_zeros(file.writer, file.path, offset, length);
    } catch (const write_refused& refused) {
        // What it took stays in the file, and counts as written; the batch stops here anyway.
        file.written += refused.written;
        bytes_left_ += refused.written;
        if (refused.written > 0)
            tell(refused.written);
        refuse(file, refused);
        return;
    } catch (const generate_error& e) {
        note(&file, failure_of(e));
        return;
    }
    file.written += length;
    bytes_left_ += length;
    const auto written = clock::now();
    if (file.held == no_file && !hold(file, tell))
        return;
    // A file system may cache what was written around its cache, as ext4 with data=journal
    // does; where write-back is steered piece by piece, that costs one call per piece and keeps
    // such a file system in step too.
    if (file.writer.around_cache && !write_back_by_piece()) {
        write_pace_.took(length, written - started);
        return;
    }
    if (!attempt(&file, [&] { start_write_back(file.held, file.path, offset, length); }))
        return;
    pieces_.push_back({&file, offset, length});
    const auto waiting = clock::now();
    while (!stopped_ && on_the_way() > limit_)
        wait_oldest();
    write_pace_.took(length, written - started, clock::now() - waiting);
}

// A second handle from the first piece on, so that the file can be waited for and flushed after
// its writer is closed.
bool batch_files::hold(file_record& file, const progress_told& tell) {
    if (held_ + folders_.size() >= hold_)
        flush_group(tell);
    if (stopped_ || !attempt(&file, [&] { file.held = hold_file(file.writer.handle, file.path); }))
        return false;
    ++held_;
    return true;
}

// An empty file needs a flush of its own too, unless its file system journals it with its entry,
// or a group of them shares one flush of the whole file system: each flush of a file costs a flush
// of the device's cache.
void batch_files::close(file_record& file, const progress_told& tell) {
    folder_record& folder = *file.folder;
    const bool empty = file.held == no_file;
    if (empty && !folder.journals_new_files && !folder.flushes_file_system && !hold(file, tell))
        return;
    const native_file writer = std::exchange(file.writer.handle, no_file);
    if (!attempt(&file, [&] { close_file(writer, file.path); }))
        return;
    if (file.held != no_file)
        file.reached = file_record::stage::complete;
    else if (folder.journals_new_files)
        file.reached = file_record::stage::flushed;
    else {
        file.reached = file_record::stage::empty;
        ++folder.empty_files_waiting;
    }
}

void batch_files::remove(file_record& file) {
    release(file);
    const std::string path = file.path, entry = file.entry;
    const std::shared_ptr<folder_record> folder = file.folder;
    const new_file made = file.writer;
    const std::int64_t written = file.written;
    const bool whole = file.whole;
    std::erase_if(records_, [&](const auto& record) { return record.get() == &file; });
    try {
        remove_new_file(folder->folder, entry, path, made);
    } catch (const generate_error& e) {
        other_lines_.push_back(e.what());
        kept_unremoved_ = true;
        unremoved_.push_back(path);
        return;
    }
    bytes_left_ -= written;
    complete_ -= whole ? 1 : 0;
    ++folder->changes;
    emptied_.push_back(folder);
}

// A full disk makes no flush doubtful, so the file it stopped stays as far as it got and is
// flushed with the rest, as the message says; after a failing device it is in doubt.
void batch_files::refuse(file_record& file, const write_refused& refused) {
    if (!is_full_disk(refused.why, room_of(file.writer.handle))) {
        note(&file, {batch_failure::kind::device, refused.what()});
        return;
    }
    if (file.held == no_file &&
        attempt(&file, [&] { file.held = hold_file(file.writer.handle, file.path); }))
        ++held_;
    note(&file, {batch_failure::kind::no_room, refused.what()});
}

// Runs one step of the platform's; a failure it throws is noted against file, or against no file
// for a folder's.
bool batch_files::attempt(file_record* file, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const generate_error& e) {
        note(file, failure_of(e));
    }
    return false;
}

// Returns whether this is the failure that stops the batch.
bool batch_files::note(file_record* file, batch_failure failure) {
    device_failed_ = device_failed_ || failure.of == batch_failure::kind::device;
    const bool first = !stopped_;
    if (file && failure.of == batch_failure::kind::no_room && file->held != no_file) {
        file->reached = file_record::stage::complete;
    } else if (file) {
        release(*file);
        file->reached = file_record::stage::failed;
        file->trouble = failure.text;
    } else if (!first) {
        other_lines_.push_back(failure.text);
    }
    if (first) {
        stopped_ = true;
        failed_file_ = file;
        removal_due_ = file != nullptr;
        failure_ = std::move(failure);
    }
    return first;
}

// Making a batch's files safe: write-back waited for, files and folders flushed, and at the end
// what is not safe named.
#include "batch_files.h"
#include "batch_records.h"
#include "device_flush.h"
#include "shown_text.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <numeric>
#include <utility>

batch_ending batch_files::finish(bool stopped,
                                 const std::function<void(std::int64_t)>& after_each) {
    stopped_ = stopped_ || stopped;
    const auto step_done = [&] {
        remove_after_failure();
        if (after_each)
            after_each(files_to_make_safe());
    };
    remove_after_failure();
    while (!pieces_.empty()) {
        wait_oldest();
        step_done();
    }
    // Removing the files after a failing one leaves those before it in place.
    for (std::size_t i = 0; i < records_.size(); ++i)
        if (records_[i]->reached == file_record::stage::complete) {
            flush(*records_[i]);
            step_done();
        }
    flush_empty_files();
    step_done();
    flush_folders(step_done);
    batch_ending ending{failure_, unsafe_lines(), moved_folders(), left_now()};
    for (const auto& file : records_)
        release(*file);
    records_.clear();
    folders_.clear();
    emptied_.clear();
    return ending;
}

std::int64_t batch_files::files_to_make_safe() const {
    return std::count_if(records_.begin(), records_.end(), [](const auto& file) {
        return file->reached == file_record::stage::complete;
    });
}

// The batch's folder, when its path leads elsewhere, stands for every folder below it.
std::vector<batch_ending::moved_folder> batch_files::moved_folders() const {
    const folder_at_path own = where_path_leads(folder_, identity_);
    if (own.leads != folder_at_path::held)
        return {{folder_.path, own}};
    std::vector<batch_ending::moved_folder> moved;
    for (const auto& [part, seen] : seen_) {
        // Reached by another way, as "sub/..", the batch's own folder is where its path leads.
        if (seen.identity == identity_)
            continue;
        const folder_at_path now = seen.moved ? folder_at_path{folder_at_path::elsewhere}
                                              : where_path_leads(seen.folder, seen.identity);
        if (now.leads != folder_at_path::held)
            moved.push_back({seen.folder.path, now});
    }
    return moved;
}

std::int64_t batch_files::on_the_way() const {
    return std::accumulate(pieces_.begin(), pieces_.end(), std::int64_t{0},
                           [](std::int64_t sum, const piece& p) { return sum + p.length; });
}

void batch_files::wait_oldest() {
    piece& front = pieces_.front();
    file_record& file = *front.file;
    // Where write-back is waited for piece by piece, a wait takes in no more than the device
    // writes back in one pace, so that a slow device still lets the batch call back often.
    const std::int64_t offset = front.offset, length = write_back_by_piece()
                                                           ? std::min(front.length, wait_pace_.size)
                                                           : front.length;
    front.offset += length;
    front.length -= length;
    if (front.length == 0)
        pieces_.pop_front();
    const auto started = std::chrono::steady_clock::now();
    if (!attempt(&file, [&] { wait_write_back(file.held, file.path, offset, length); }))
        return;
    wait_pace_.took(length, std::chrono::steady_clock::now() - started);
    if (write_back_by_piece())
        return;
    // Waiting flushed the whole file, which covers all of it that was written: for a complete one,
    // that is its flush.
    std::erase_if(pieces_, [&](const piece& p) { return p.file == &file; });
    if (file.reached == file_record::stage::complete) {
        leave_cache(file.held);
        release(file);
        file.reached = device_failed_ ? file_record::stage::unproven : file_record::stage::flushed;
    }
}

void batch_files::flush_group(const progress_told& tell) {
    const auto told = [&] {
        if (!stopped_)
            tell(0);
    };
    // A flush of the device's cache waits behind every write on its way, so the group is flushed
    // with none on its way: each file's flush then costs a fraction of a millisecond, not one
    // write-back of the pieces in flight. The device was busy with them anyway.
    while (!stopped_ && !pieces_.empty()) {
        wait_oldest();
        told();
    }
    for (std::size_t i = 0; !stopped_ && i < records_.size(); ++i)
        if (records_[i]->reached == file_record::stage::complete) {
            flush(*records_[i]);
            told();
        }
    if (!stopped_)
        flush_empty_files();
    if (!stopped_)
        flush_folders();
    drop_safe_records();
}

void batch_files::flush(file_record& file) {
    if (!attempt(&file, [&] { flush_file(file.held, file.path); }))
        return;
    leave_cache(file.held);
    release(file);
    file.reached = device_failed_ ? file_record::stage::unproven : file_record::stage::flushed;
}

// One flush of each file system that has empty files waiting makes them all safe, with their
// folders' flushes after it.
void batch_files::flush_empty_files() {
    std::vector<folder_record*> waiting;
    for (const auto& file : records_)
        if (file->reached == file_record::stage::empty && file->folder->empty_files_waiting > 0 &&
            std::find(waiting.begin(), waiting.end(), file->folder.get()) == waiting.end())
            waiting.push_back(file->folder.get());
    for (folder_record* folder : waiting) {
        const bool trusted = !device_failed_;
        const bool flushed = attempt(nullptr, [&] { flush_file_system(folder->folder); });
        folder->empty_files_waiting = 0;
        for (const auto& file : records_)
            if (file->folder.get() == folder && file->reached == file_record::stage::empty)
                file->reached = !flushed                     ? file_record::stage::failed
                                : trusted && !device_failed_ ? file_record::stage::flushed
                                                             : file_record::stage::unproven;
    }
}

void batch_files::flush_folders(const std::function<void()>& after_each) {
    const auto flush_one = [&](folder_record& folder) {
        flush_entries(folder);
        if (after_each)
            after_each();
    };
    for (const auto& [part, folder] : folders_)
        flush_one(*folder);
    // What is left of them once those held for new entries are flushed.
    for (const auto& folder : emptied_)
        flush_one(*folder);
    emptied_.clear();
}

void batch_files::flush_entries(folder_record& folder) {
    if (folder.tried == folder.changes)
        return;
    folder.tried = folder.changes;
    // A folder that cannot be flushed, as a drop box, has its entries only as safe as the files'
    // own flushes make them, which on journalling file systems commit the entries with them;
    // refusing a batch that wrote every file whole would be a false failure.
    if (attempt(nullptr, [&] { flush_folder(folder.folder); }) && !device_failed_)
        folder.flushed = folder.tried;
}

void batch_files::release(file_record& file) {
    std::erase_if(pieces_, [&](const piece& p) { return p.file == &file; });
    if (file.held == no_file)
        return;
    release_file(std::exchange(file.held, no_file));
    --held_;
}

void batch_files::remove_after_failure() {
    if (!removal_due_)
        return;
    removal_due_ = false;
    const auto at = std::find_if(records_.begin(), records_.end(),
                                 [&](const auto& file) { return file.get() == failed_file_; });
    if (at == records_.end())
        return;
    const auto kept = static_cast<std::size_t>(at - records_.begin()) + 1;
    if (records_.size() > kept && failed_file_->whole)
        last_complete_ = failed_file_->name;
    while (records_.size() > kept)
        remove(*records_.back());
}

bool batch_files::is_safe(const file_record& file) const {
    return file.reached == file_record::stage::flushed && file.folder->flushed >= file.change;
}

void batch_files::drop_safe_records() {
    while (!records_.empty() && is_safe(*records_.front()))
        records_.pop_front();
}

std::vector<std::string> batch_files::unsafe_lines() const {
    std::vector<std::string> lines;
    for (const auto& file : records_) {
        if (file.get() == failed_file_ || is_safe(*file))
            continue;
        if (!file->trouble.empty())
            lines.push_back(file->trouble);
        else if (device_failed_)
            lines.push_back(fmt::format("'{}' is not known to be safe: the device failed before it "
                                        "and its folder were flushed",
                                        shown_text(file->path)));
    }
    lines.insert(lines.end(), other_lines_.begin(), other_lines_.end());
    if (kept_unremoved_)
        lines.push_back("Each file that could not be removed stays as far as it got, and may not "
                        "be on the device.");
    return lines;
}

batch_left batch_files::left_now() const {
    batch_left left;
    left.files = complete_;
    left.bytes = bytes_left_;
    left.last = last_complete_;
    const auto kept = std::find_if(records_.begin(), records_.end(),
                                   [&](const auto& file) { return file.get() == failed_file_; });
    if (kept != records_.end())
        left.stopped =
            batch_left::stopped_file{failed_file_->path, failed_file_->written, failed_file_->size};
    for (const auto& file : records_)
        if (!is_safe(*file) &&
            (file.get() == failed_file_ || !file->trouble.empty() || device_failed_))
            left.not_safe.push_back(file->path);
    left.not_safe.insert(left.not_safe.end(), unremoved_.begin(), unremoved_.end());
    return left;
}

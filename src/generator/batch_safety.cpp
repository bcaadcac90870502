// Making a batch's files safe: write-back waited for, files and folders flushed, failures noted,
// and at the end what is not safe named.
#include "batch_safety.h"

#include "device_flush.h"
#include "generate_error.h"
#include "shown_text.h"

#include <algorithm>
#include <fmt/format.h>
#include <numeric>
#include <utility>

namespace {

// Waiting for one flush of its whole file system.
bool waits_for_file_system(const file_record& file) {
    return file.reached == file_record::stage::empty || file.reached == file_record::stage::cached;
}

} // namespace

batch_safety::batch_safety(file_records& records, file_systems& systems, std::int64_t limit,
                           std::size_t hold)
    : records_(records), systems_(systems), limit_(limit), hold_(hold) {}

bool batch_safety::attempt(file_record* file, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const generate_error& e) {
        note(file, failure_of(e));
    }
    return false;
}

bool batch_safety::note(file_record* file, batch_failure failure) {
    device_failed_ =
        device_failed_ || failure.of == batch_failure::kind::device || failure.read_only;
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

const file_record* batch_safety::removal_due() {
    return std::exchange(removal_due_, false) ? failed_file_ : nullptr;
}

void batch_safety::removed(const std::shared_ptr<folder_record>& folder) {
    emptied_.push_back(folder);
    removals_.emplace_back(folder, folder->changes);
}

void batch_safety::not_removed(std::string line) {
    other_lines_.push_back(std::move(line));
    kept_unremoved_ = true;
}

bool batch_safety::hold(file_record& file) {
    if (!attempt(&file, [&] { file.held = hold_file(file.writer.handle, file.path); }))
        return false;
    ++held_;
    return true;
}

void batch_safety::release(file_record& file) {
    std::erase_if(pieces_, [&](const piece& p) { return p.file == &file; });
    if (file.held != no_file)
        release_file(let_go(file));
}

native_file batch_safety::let_go(file_record& file) {
    if (file.reached == file_record::stage::cached)
        cached_bytes_ -= file.written;
    --held_;
    return std::exchange(file.held, no_file);
}

void batch_safety::keep_for_file_system(file_record& file) {
    file.held = std::exchange(file.writer.handle, no_file);
    ++held_;
    cached_bytes_ += file.written;
    file.reached = file_record::stage::cached;
    ++file.folder->waiting_for_file_system;
}

std::chrono::steady_clock::duration batch_safety::send(file_record& file, std::int64_t offset,
                                                       std::int64_t length) {
    if (!attempt(&file, [&] { start_write_back(file.held, file.path, offset, length); }))
        return {};
    pieces_.push_back({&file, offset, length});
    const auto waiting = std::chrono::steady_clock::now();
    // Small files kept for their file system's flush wait in memory too.
    while (!stopped_ && !pieces_.empty() && on_the_way() + cached_bytes_ > limit_)
        wait_oldest();
    return std::chrono::steady_clock::now() - waiting;
}

std::int64_t batch_safety::on_the_way() const {
    return std::accumulate(pieces_.begin(), pieces_.end(), std::int64_t{0},
                           [](std::int64_t sum, const piece& p) { return sum + p.length; });
}

void batch_safety::wait_oldest() {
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

void batch_safety::flush_group(const progress_told& tell, const entry_folders& folders) {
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
        flush_file_systems(folders);
    if (!stopped_)
        flush_folders(folders);
    drop_safe_records();
}

void batch_safety::flush_all(const entry_folders& folders,
                             const std::function<void()>& after_each) {
    while (!pieces_.empty()) {
        wait_oldest();
        after_each();
    }
    // after_each may remove the files after a failing one, which leaves those before it in place.
    for (std::size_t i = 0; i < records_.size(); ++i)
        if (records_[i]->reached == file_record::stage::complete) {
            flush(*records_[i]);
            after_each();
        }
    flush_file_systems(folders);
    after_each();
    flush_folders(folders, after_each);
}

void batch_safety::flush(file_record& file) {
    if (!attempt(&file, [&] { flush_file(file.held, file.path); }))
        return;
    leave_cache(file.held);
    release(file);
    file.reached = device_failed_ ? file_record::stage::unproven : file_record::stage::flushed;
}

// One flush of each file system that has files waiting for it makes them all safe, and every
// folder there that got or lost an entry before it: where that flush writes the inodes of new
// files, it writes their entries too, and flushes the device's cache once for all of them. It also
// writes every other program's unwritten data there and waits for it, so while others have much
// unwritten, the small files still held get a flush each instead; empty ones were settled when
// they were closed, with nothing held to flush them by.
void batch_safety::flush_file_systems(const entry_folders& folders) {
    if (cached_bytes_ > 0 &&
        !systems_.quiet(static_cast<std::uint64_t>(cached_bytes_), records_.size()))
        for (const auto& file : records_)
            if (file->reached == file_record::stage::cached)
                flush_kept(*file);
    std::vector<folder_record*> waiting; // one of each file system
    for (const auto& file : records_) {
        folder_record* folder = file->folder.get();
        if (waits_for_file_system(*file) && folder->waiting_for_file_system > 0 &&
            std::none_of(waiting.begin(), waiting.end(), [&](const folder_record* other) {
                return other->identity.volume == folder->identity.volume;
            }))
            waiting.push_back(folder);
    }
    for (folder_record* folder : waiting)
        flush_volume(*folder, folders);
}

// Its handle is the writer's own, so its close is checked.
void batch_safety::flush_kept(file_record& file) {
    --file.folder->waiting_for_file_system;
    if (!attempt(&file, [&] { flush_file(file.held, file.path); }))
        return;
    leave_cache(file.held);
    const native_file held = let_go(file);
    if (attempt(&file, [&] { close_file(held, file.path); }))
        file.reached = device_failed_ ? file_record::stage::unproven : file_record::stage::flushed;
}

void batch_safety::flush_volume(folder_record& any, const entry_folders& folders) {
    const std::uint64_t volume = any.identity.volume;
    const bool trusted = !device_failed_;
    const bool flushed = attempt(nullptr, [&] { flush_file_system(any.folder); });
    const bool safe = flushed && trusted && !device_failed_;
    for (const auto& file : records_) {
        if (file->folder->identity.volume != volume || !waits_for_file_system(*file))
            continue;
        file->folder->waiting_for_file_system = 0;
        if (file->reached == file_record::stage::cached) {
            leave_cache(file->held);
            const native_file held = let_go(*file);
            if (!attempt(file.get(), [&] { close_file(held, file->path); }))
                continue;
        }
        file->reached = !flushed ? file_record::stage::failed
                        : safe   ? file_record::stage::flushed
                                 : file_record::stage::unproven;
    }
    if (!flushed)
        return;
    const auto covered = [&](folder_record& on) {
        if (on.identity.volume != volume)
            return;
        on.tried = on.changes;
        if (safe)
            on.flushed = on.changes;
    };
    for (const auto& [part, held] : folders)
        covered(*held);
    for (const auto& emptied : emptied_)
        covered(*emptied);
}

void batch_safety::flush_folders(const entry_folders& folders,
                                 const std::function<void()>& after_each) {
    const auto flush_one = [&](folder_record& folder) {
        flush_entries(folder);
        if (after_each)
            after_each();
    };
    for (const auto& [part, folder] : folders)
        flush_one(*folder);
    // What is left of them once those held for new entries are flushed.
    for (const auto& folder : emptied_)
        flush_one(*folder);
    confirm_file_systems(folders);
    emptied_.clear();
}

// Each file system that holds files still recorded, or a folder the batch emptied, is asked once
// whether it failed a write that the flushes just made did not report.
void batch_safety::confirm_file_systems(const entry_folders& folders) {
    std::vector<const folder_record*> asked; // one of each file system
    const auto ask = [&](const folder_record& folder) {
        const std::uint64_t volume = folder.identity.volume;
        if (device_failed_ || std::any_of(asked.begin(), asked.end(), [&](const auto* other) {
                return other->identity.volume == volume;
            }))
            return;
        asked.push_back(&folder);
        if (!attempt(nullptr, [&] { confirm_flushes(folder.folder); }))
            distrust(volume, folders);
    };
    for (const auto& file : records_)
        ask(*file->folder);
    for (const auto& folder : emptied_)
        ask(*folder);
}

// Nothing flushed there since the batch began is trusted: which of the commits failed is not known.
void batch_safety::distrust(std::uint64_t volume, const entry_folders& folders) {
    for (const auto& file : records_)
        if (file->folder->identity.volume == volume && file->reached == file_record::stage::flushed)
            file->reached = file_record::stage::unproven;
    for (const auto& [part, folder] : folders)
        if (folder->identity.volume == volume)
            folder->flushed = 0;
    for (const auto& folder : emptied_)
        if (folder->identity.volume == volume)
            folder->flushed = 0;
}

void batch_safety::flush_entries(folder_record& folder) {
    if (folder.tried == folder.changes)
        return;
    folder.tried = folder.changes;
    // A folder that cannot be flushed, as a drop box, has its entries only as safe as the files'
    // own flushes make them, which on journalling file systems commit the entries with them;
    // refusing a batch that wrote every file whole would be a false failure.
    if (attempt(nullptr, [&] { flush_folder(folder.folder); }) && !device_failed_)
        folder.flushed = folder.tried;
}

std::int64_t batch_safety::files_to_make_safe() const {
    return std::count_if(records_.begin(), records_.end(), [](const auto& file) {
        return file->reached == file_record::stage::complete ||
               file->reached == file_record::stage::cached;
    });
}

bool batch_safety::is_safe(const file_record& file) const {
    const folder_record& folder = *file.folder;
    return file.reached == file_record::stage::flushed && folder.flushed >= file.change &&
           (!folder.parent || folder.parent->flushed >= folder.change_in_parent);
}

void batch_safety::drop_safe_records() {
    while (!records_.empty() && is_safe(*records_.front()))
        records_.pop_front();
}

std::vector<std::string> batch_safety::unsafe_lines() const {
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
    if (std::any_of(removals_.begin(), removals_.end(),
                    [](const auto& removal) { return removal.first->flushed < removal.second; }))
        lines.push_back("Files the batch removed after the failure may come back after a power "
                        "cut: once the device has failed, no flush can make a removal safe.");
    if (kept_unremoved_)
        lines.push_back("Each file that could not be removed stays as far as it got, and may not "
                        "be on the device.");
    return lines;
}

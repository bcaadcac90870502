// The record of what is safe in a batch: which of its files are on the device, what failed, and
// the waits and flushes that get the rest there.
#pragma once

#include "batch_failure.h"
#include "batch_records.h"
#include "file_systems.h"
#include "piece_pace.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Told the bytes of each piece just written, and 0 between the flushes of a group, so that a
// window can keep painting; returns whether to go on, which is not heeded between flushes.
using progress_told = std::function<bool(std::int64_t bytes)>;

// Makes safe the files that batch_files records, and keeps the device's write-back in step with
// the writing: every piece is started on its way to the device as soon as it is written, and the
// oldest are waited for, so that no more than `limit` bytes of the batch sit in memory waiting for
// the device. Complete files are flushed in groups once their pieces are on the device, then each
// folder that got or lost one of their entries.
//
// The first failure stops the batch. Once the device has failed, a flush that succeeds later
// proves nothing: a file system whose journal the failure aborted answers every later flush with
// success, so every file not safe by then is named as not known to be.
class batch_safety {
  public:
    batch_safety(file_records& records, file_systems& systems, std::int64_t limit,
                 std::size_t hold);
    batch_safety(const batch_safety&) = delete;
    batch_safety& operator=(const batch_safety&) = delete;

    // Runs one step of the platform's; a failure it throws is noted against file, or against no
    // file for a folder's.
    bool attempt(file_record* file, const std::function<void()>& step);
    // Returns whether this is the failure that stops the batch.
    bool note(file_record* file, batch_failure failure);
    // Stopped by a cancel or a failure: nothing new is begun, and later failures are only named.
    bool stopped() const { return stopped_; }
    void stop() { stopped_ = true; }
    const std::optional<batch_failure>& failure() const { return failure_; }
    bool device_failed() const { return device_failed_; }
    // The file the first failure concerns, if any.
    const file_record* failed_file() const { return failed_file_; }
    // The file that failed, once, when the files made after it are still to be removed.
    const file_record* removal_due();
    // A file the batch removed from folder, as the folder's last change, to be flushed; or a
    // removal that failed.
    void removed(const std::shared_ptr<folder_record>& folder);
    void not_removed(std::string line);

    // Whether another file may be held open beside the folders held for new entries.
    bool room_to_hold(std::size_t folders) const { return held_ + folders < hold_; }
    std::size_t held() const { return held_; }
    // A second handle from the first piece on, so that the file can be waited for and flushed
    // after its writer is closed.
    bool hold(file_record& file);
    void release(file_record& file);
    // A small file written through the cache, kept open by its writer's own handle until its file
    // system's flush has it on the device, or its own flush where that flush would wait for others.
    void keep_for_file_system(file_record& file);
    // What such files hold in memory until then.
    std::int64_t cached_bytes() const { return cached_bytes_; }

    // Starts the piece just written on its way to the device and waits for the oldest while more
    // than the limit is on its way, with the small files kept; returns how long that waited.
    std::chrono::steady_clock::duration send(file_record& file, std::int64_t offset,
                                             std::int64_t length);

    // Flushes the complete files, the empty ones and the folders, with none of their pieces on
    // the way any more; stops at the first failure.
    void flush_group(const progress_told& tell, const entry_folders& folders);
    // The same to the end, past failures, telling after_each between the steps.
    void flush_all(const entry_folders& folders, const std::function<void()>& after_each);

    std::int64_t files_to_make_safe() const;
    bool is_safe(const file_record& file) const;
    void drop_safe_records();
    // One line for each file or folder that is not safe, and what that means.
    std::vector<std::string> unsafe_lines() const;

  private:
    struct piece {
        file_record* file;
        std::int64_t offset, length;
    };

    std::int64_t on_the_way() const;
    void wait_oldest();
    void flush(file_record& file);
    void flush_kept(file_record& file);
    void flush_entries(folder_record& folder);
    void flush_file_systems(const entry_folders& folders);
    void flush_volume(folder_record& any, const entry_folders& folders);
    native_file let_go(file_record& file);
    void flush_folders(const entry_folders& folders, const std::function<void()>& after_each = {});
    void confirm_file_systems(const entry_folders& folders);
    void distrust(std::uint64_t volume, const entry_folders& folders);

    file_records& records_; // batch_files's
    file_systems& systems_; // batch_files's
    std::int64_t limit_;
    std::size_t hold_;
    std::size_t held_ = 0;          // files held open now
    std::int64_t cached_bytes_ = 0; // of the files kept for their file system's flush
    bool stopped_ = false;
    bool device_failed_ = false;
    std::optional<batch_failure> failure_;     // the first of the files' own
    const file_record* failed_file_ = nullptr; // the file it concerns, if any
    bool removal_due_ = false;                 // of the files made after that one
    // Folders that lost an entry the batch removed, kept until they are flushed.
    std::vector<std::shared_ptr<folder_record>> emptied_;
    // Each removal, by its folder and the change it made there: safe once a trusted flush of the
    // folder came after it.
    std::vector<std::pair<std::shared_ptr<folder_record>, std::uint64_t>> removals_;
    std::deque<piece> pieces_;             // on their way to the device, oldest first
    std::vector<std::string> other_lines_; // what else finishing found
    bool kept_unremoved_ = false;          // a file to be removed could not be
    piece_pace wait_pace_;                 // how much write-back to wait for in one go
};

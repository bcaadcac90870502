// The files of one batch, each from its creation to its safety on the device: the one owner of
// their lives, which decides at every outcome which files are safe, which are named and which are
// removed.
#pragma once

#include "new_file.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

struct generate_error;

// Writes the files one after the other into the folder the batch began in, and keeps the
// device's write-back in step with the writing: every piece is started on its way to the device
// as soon as it is written, and the oldest are waited for, so that no more than `limit` bytes of
// the batch sit in memory waiting for the device. Without this the page cache can hold gigabytes
// that a progress bar would already count as written.
//
// Complete files are flushed in groups once their pieces are on the device: the first flush of a
// group commits the file system's journal for all of them, where a flush per file would wait for
// one commit each. Then each folder that got one of their entries is flushed, and the files are
// safe. A file stays open from its first piece to its flush, and at most `hold` files and folders
// are held open at once, beside the one being written.
//
// A failure that write-back or a flush reports stops the batch at the file it concerns, even when
// later files were written meanwhile: those are removed, since the batch made them a moment ago,
// so that the batch ends at its failing file as it always does. Once the device has failed, a
// flush that succeeds later proves nothing: a file system whose journal the failure aborted
// answers every later flush with success. Every file not safe by then is named as not known to be.
struct batch_files {
    // Opens the batch's folder; throws generate_error naming first_file as open_folder does.
    batch_files(const std::string& folder, const std::string& first_file, std::int64_t limit,
                std::size_t hold);
    ~batch_files();
    batch_files(const batch_files&) = delete;
    batch_files& operator=(const batch_files&) = delete;

    // Told the length of each piece just written, and 0 between the flushes of a group, so that
    // a window can keep painting; returns whether to go on, which is not heeded between flushes.
    using piece_done = std::function<bool(std::int64_t length)>;

    // Creates name (which may lead through existing sub-folders) in the batch's folder, fills it
    // with size zero bytes and closes it. Returns false when after_piece stopped it: the file is
    // then removed. Throws generate_error at the first failure, whether of this file or, found only
    // now, of an earlier one; this file then stays as far as it got, or is removed when it came
    // after the one that failed.
    bool write_file(const std::string& name, std::int64_t size, const piece_done& after_piece);

    // Waits for every piece still on its way, flushes every complete file and every folder that
    // got a new entry, telling after_each between the steps how many complete files are still to
    // be made safe, so that a window can keep painting and say so.
    // With stopped, the batch has already stopped at a failure or a cancel, and what finishing
    // finds is returned for the message: one line per file or folder that is not safe, shortened
    // in the middle when there are many, or "" when all is safe. Without, the first failure found
    // stops the batch there, removing the files after it, and is thrown with those lines. Either
    // way it goes on past failures, so that everything else still gets flushed.
    std::string finish(bool stopped, const std::function<void(std::int64_t)>& after_each = {});

    // How many complete files are still to be flushed.
    std::int64_t files_to_make_safe() const;

    // Where the folder's path leads now, against the folder the batch writes into.
    folder_at_path where_path_leads() const;

  private:
    struct folder_record;
    struct file_record;
    struct piece {
        file_record* file;
        std::int64_t offset, length;
    };

    file_record& create(const std::string& name, native_file& writer);
    void written(file_record& file, native_file writer, const written_piece& piece);
    void stop_writing(file_record& file, const std::exception& failure);
    void remove(file_record& file);
    std::int64_t on_the_way() const;
    std::size_t held() const;
    void wait_oldest();
    void flush_group();
    void flush(file_record& file);
    void flush_folders();
    void flush_entries(folder_record& folder);
    void release(file_record& file);
    void failed(file_record* file, const generate_error& error);
    void remove_after_stop();
    void drop_safe_records();
    std::string unsafe_lines() const;

    held_folder folder_;
    std::int64_t limit_;
    std::size_t hold_;
    bool stopped_ = false;
    bool device_failed_ = false;
    // The folders that new entries go into, by the folder part of their names.
    std::map<std::string, std::shared_ptr<folder_record>> folders_;
    // Every file made since the oldest one that is not safe yet, oldest first: those a failure may
    // still have to name or remove.
    std::deque<std::unique_ptr<file_record>> records_;
    std::deque<piece> pieces_;                // on their way to the device, oldest first
    const file_record* stopped_at_ = nullptr; // the file whose failure stopped the batch
    std::deque<std::string> other_lines_;     // what finishing found besides the files
    bool kept_unremoved_ = false;             // a file to be removed could not be
    const piece_done* telling_ = nullptr;     // the file being written is told of each flush
    piece_pace pace_;                         // how large a piece to write next
    piece_pace wait_pace_;                    // how much write-back to wait for in one go
};

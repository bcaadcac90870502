// The files of one batch, each from its creation to its safety on the device: the one owner of
// their records, which writes them piece by piece and, at every outcome, removes those made after
// a failure and names what batch_safety could not make safe.
#pragma once

#include "batch_failure.h"
#include "batch_records.h"
#include "batch_safety.h"
#include "file_error.h"
#include "file_systems.h"
#include "new_file.h"
#include "piece_content.h"
#include "piece_pace.h"
#include "written_folders.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How the batch's files ended, for its message.
struct batch_ending {
    // The first failure of the files' own steps, whether it stopped the writing or came up only
    // while finishing; nothing when none failed.
    std::optional<batch_failure> failure;
    // One line for each file or folder that is not safe, and what that means.
    std::vector<std::string> unsafe;
    // The folders whose paths no longer lead to the folders the batch wrote into: the batch's
    // own, or else each other one it wrote into, as a sub-folder or one reached by "..".
    struct moved_folder {
        std::string path; // as messages name it
        folder_at_path now;
    };
    std::vector<moved_folder> moved;
    // What is left, as facts; its reason is the message's to tell.
    batch_left left;
};

// Writes the files one after the other into the folder the batch began in, and keeps the record of
// them: each file from its creation until batch_safety has it safe on the device, and each folder
// written into, to be checked at the end. Pieces are as large as the device takes in about 40 ms
// (piece_pace.h), so that a slow device still lets the batch call back often.
//
// A file stays open from its first piece to its flush, and at most `hold` files and folders are
// held open at once, beside the one being written. The first failure stops the batch at the file it
// concerns, even when it comes up only once later files were written: those are removed, since the
// batch made them a moment ago, so that the batch ends at its failing file as it always does.
class batch_files {
  public:
    // Names the batch's file of an ordinal (1 for the first file written) again, as far as its
    // folder goes, without drawing anything: the end's check of the folders names them by it.
    using file_naming = std::function<std::string(std::int64_t ordinal)>;

    // Opens the batch's folder; throws generate_error naming first_file as open_folder does.
    batch_files(const std::string& folder, const std::string& first_file, std::int64_t limit,
                std::size_t hold, file_naming name_of);
    ~batch_files();
    batch_files(const batch_files&) = delete;
    batch_files& operator=(const batch_files&) = delete;

    using progress_told = ::progress_told;

    enum class file_end {
        complete,
        cancelled, // told to stop: the file was removed
        failed,    // the batch has failed, at this file or at an earlier one found only now
    };

    // Creates name (which may lead through existing sub-folders) in the batch's folder, fills it
    // with size bytes of its content, which has been started for it, and closes it. After a
    // failure, the file stays as far as it got when the failure was its own, and is removed by
    // finish when it came after the file that failed.
    file_end write_file(const std::string& name, std::int64_t size, piece_content& content,
                        const progress_told& tell);

    // Waits for every piece still on its way, flushes every complete file and every folder that
    // got a new entry, telling after_each between the steps how many complete files are still to
    // be made safe, so that a window can keep painting and say so. With stopped, the batch was
    // stopped from outside, by a cancel or a failure of its own; without, a failure found now
    // stops the batch there, removing the files after it. Either way it goes on past failures, so
    // that everything else still gets flushed.
    batch_ending finish(bool stopped, const std::function<void(std::int64_t)>& after_each = {});

    // How many complete files are still to be flushed.
    std::int64_t files_to_make_safe() const;

  private:
    file_record* create(const std::string& name, const progress_told& tell);
    std::shared_ptr<folder_record> entry_folder(const std::string& folder_part,
                                                const std::string& path, const progress_told& tell);
    std::shared_ptr<folder_record> open_record(const std::string& folder_part,
                                               const std::string& path);
    bool flush_its_parent(folder_record& folder, const std::string& folder_part,
                          const std::string& path);
    void write_piece(file_record& file, std::int64_t offset, std::int64_t length,
                     piece_content& content, const progress_told& tell);
    bool hold(file_record& file, const progress_told& tell);
    void refuse(file_record& file, const write_refused& refused);
    void close(file_record& file, const progress_told& tell);
    void keep(file_record& file, const progress_told& tell);
    void remove(file_record& file);
    void remove_after_failure();
    std::vector<batch_ending::moved_folder> moved_folders() const;
    batch_left left_now() const;

    held_folder folder_;
    file_identity identity_; // of the batch's folder
    file_naming name_of_;
    std::int64_t ordinal_ = 0; // of the file being written
    file_records records_;
    entry_folders folders_;
    std::size_t own_flushes_ = 0; // of the folders held, those that need a flush of their own
    file_systems file_systems_;
    // Every other folder that got an entry, as it was at each opening, to be checked at the end.
    written_folders written_;
    batch_safety safety_;
    std::vector<std::string> unremoved_; // the files that could not be removed
    // What is left: complete files and the last of them, and the bytes in every file left.
    std::int64_t complete_ = 0, bytes_left_ = 0;
    std::string last_complete_;
    piece_pace write_pace_; // how large a piece to write next
    // What small files kept for their file system's flush may hold in memory, and how many files
    // the batch may hold open with them, found at the first.
    std::int64_t max_cached_;
    std::size_t kept_at_most_ = 0;
};

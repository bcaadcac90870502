// Keeps the device's write-back in step with the writing of a batch, flushes what it wrote, and
// knows at every outcome which of the batch's files are safe.
#pragma once

#include "zero_file.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>

struct generate_error;
struct held_file;

// Starts write-back of every piece that went into the page cache as soon as it is written, and
// waits for the oldest pieces, so that no more than `limit` bytes of the batch sit in memory
// waiting for the device; without this the page cache can hold gigabytes that a progress bar
// would already count as written. Pieces written around the cache are with the device already,
// and wait only for their file's flush. Complete files are flushed together once their pieces are
// on the device: the first flush of a group commits the file system's journal for all of them,
// where a flush per file would wait for one commit each. A file stays open from its first piece to
// its flush, and at most `hold` files are held open at once, beside the one being written.
//
// A failure that write-back or a flush reports stops the batch at the file it concerns, even when
// later files were written meanwhile: those are removed, since the batch made them a moment ago,
// so that the batch ends at its failing file as it always does.
struct write_behind {
    write_behind(const held_folder& folder, std::int64_t limit, std::size_t hold);
    ~write_behind();
    write_behind(const write_behind&) = delete;
    write_behind& operator=(const write_behind&) = delete;

    // The batch has just created name in the folder, open as file; its pieces follow.
    void next_file(native_file file, const std::string& name);
    // Starts write-back of the piece just written, if it went into the page cache, and waits
    // while too much is on its way. Throws generate_error naming the file when the device reports
    // a failure, for this file or an earlier one.
    void written(const written_piece& piece);
    // The current file is complete and closed: it is flushed once its pieces are on the device.
    // Throws as written() does.
    void file_done();
    // The current file failed, or a failure of an earlier one stopped it: it is neither waited for
    // nor flushed. The writer has closed it already.
    void abandon_current();
    // The batch was cancelled during the current file, which the writer has closed: it is
    // removed. Throws generate_error when it cannot be.
    void remove_current();

    // Waits for every piece still on its way, flushes every complete file and every folder that
    // got a new entry, calling after_each between the steps so that a window can keep painting.
    // With stopped, the batch has already stopped at a failure or a cancel, and what finishing
    // finds is returned for the message: one line per file or folder that is not safe, shortened
    // in the middle when there are many, or "" when all is safe. Without, the first failure found
    // stops the batch there, removing the files after it, and is thrown with those lines. Either
    // way it goes on past failures, so that everything else still gets flushed.
    std::string finish(bool stopped, const std::function<void()>& after_each = {});

  private:
    struct tracked_file;
    struct piece {
        std::shared_ptr<tracked_file> file;
        std::int64_t offset, length;
    };
    void hold_current();
    void wait_oldest();
    void flush_group();
    void flush_oldest_ready();
    // Forgets the file's pieces and its place in the ready queue, and closes it.
    void release(tracked_file& file);
    void unhold(tracked_file& file);
    void failed(const std::shared_ptr<tracked_file>& file, const generate_error& error);
    void remove_after_stop();
    void drop_safe_records();

    const held_folder& folder_;
    std::int64_t limit_;
    std::size_t hold_;
    std::size_t held_ = 0;
    bool stopped_ = false;
    std::int64_t on_the_way_ = 0;
    // The current file is held only once it has a piece, so empty files cost nothing.
    native_file current_file_ = -1;
    std::shared_ptr<tracked_file> current_;
    // Every file created since the oldest one that is not safe yet, oldest first: those a
    // failure may still have to remove.
    std::deque<std::shared_ptr<tracked_file>> records_;
    std::deque<piece> pieces_;
    std::deque<std::shared_ptr<tracked_file>> ready_;
    std::set<std::string> folders_; // sub-folders that got a new entry, "" for the folder itself
    std::shared_ptr<tracked_file> stopped_at_; // the file whose late failure stopped the batch
    std::deque<std::string> unsafe_;           // what finishing found besides that failure
};

// Told the path of each file and folder as it is flushed. Only tests set it, to see that every
// outcome of a batch flushes what it wrote.
inline std::function<void(const std::string& path)> flush_observer;

// Keeps the device's write-back in step with the writing of a batch, and flushes what it wrote.
#pragma once

#include "zero_file.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>

struct held_file;

// Starts write-back of every piece that went into the page cache as soon as it is written, and
// waits for the oldest pieces, so that no more than `limit` bytes of the batch sit in memory
// waiting for the device; without this the page cache can hold gigabytes that a progress bar
// would already count as written. Pieces written around the cache are with the device already,
// and wait only for their file's flush. Complete
// files are flushed in groups of `group` once their pieces are on the device: the first flush of a
// group commits the file system's journal for all of them, where a flush per file would wait for
// one commit each. A file stays open from its first piece to its flush, so at most about
// limit / piece size + group files are open at once.
struct write_behind {
    write_behind(std::int64_t limit, std::size_t group);

    // Pieces that follow belong to this file, just created; its folder is flushed at the end.
    void next_file(native_file file, const std::string& path);
    // Starts write-back of the piece just written, if it went into the page cache, and waits
    // while too much is on its way. Throws generate_error naming the file when the device reports
    // a failure.
    void written(const written_piece& piece);
    // The current file is complete: it is flushed once its pieces are on the device.
    void file_done();
    // Drops the current file without waiting for it or flushing it.
    void forget_current();
    // Waits for every piece still on its way, flushes every complete file and every folder that
    // got a new entry, calling after_each between the steps so that a window can keep painting.
    // Goes on past a failure, so that everything else still gets flushed, and then throws the
    // first one.
    void finish(const std::function<void()>& after_each = {});

  private:
    struct tracked_file;
    struct piece {
        std::shared_ptr<tracked_file> file;
        std::int64_t offset, length;
    };
    void wait_oldest();
    void flush_group();
    void flush_oldest_ready();

    std::int64_t limit_;
    std::size_t group_;
    std::int64_t on_the_way_ = 0;
    // The current file is held only once it has a piece, so empty files cost nothing.
    native_file current_file_ = -1;
    std::string current_path_;
    std::shared_ptr<tracked_file> current_;
    std::deque<piece> pieces_;
    std::deque<std::shared_ptr<tracked_file>> ready_;
    std::set<std::string> folders_;
};

// Told the path of each file and folder as it is flushed. Only tests set it, to see that every
// outcome of a batch flushes what it wrote.
inline std::function<void(const std::string& path)> flush_observer;

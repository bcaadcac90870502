// Keeps the device's write-back in step with the writing of a batch.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

// Starts write-back of every piece as soon as it is written and waits for the oldest pieces, so
// that no more than `limit` bytes of the batch sit in memory waiting for the device. Without this
// the page cache can hold gigabytes that a progress bar would already count as written.
struct write_behind {
    explicit write_behind(std::int64_t limit);

    // Pieces that follow belong to this file, which stays open for waiting after the caller has
    // closed its own descriptor.
    void next_file(int fd, const std::string& path);
    // Starts write-back of the piece just written and waits while too much is on its way.
    // Throws generate_error naming the file when the device reports a failure.
    void written(std::int64_t offset, std::int64_t length);
    // Drops the current file's pieces without waiting, for a file that is being removed.
    void forget_current();
    // Waits for every piece still on its way, calling after_each between them, so that a window
    // can keep painting while a slow device catches up.
    void finish(const std::function<void()>& after_each = {});

  private:
    struct held_file;
    struct piece {
        std::shared_ptr<held_file> file;
        std::int64_t offset, length;
    };
    void wait_oldest();

    std::int64_t limit_;
    std::int64_t on_the_way_ = 0;
    // The current file is duplicated only once it has a piece, so empty files cost nothing.
    int current_fd_ = -1;
    std::string current_path_;
    std::shared_ptr<held_file> current_;
    std::deque<piece> pieces_;
};

// Returns once everything written to the file system that holds folder is on its device.
// Throws generate_error naming the folder.
void sync_file_system(const std::string& folder);

// What a batch asks of each file system it writes to, once per file system: whether it journals
// new entries, and whether it can be flushed whole; and whether such a flush would now be short.
#pragma once

#include "new_file.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class file_systems {
  public:
    struct facts {
        // A new entry, and an empty file with it, is safe once its folder is flushed.
        bool journals_new_files;
        // One flush of the whole file system can stand for the flushes of a group's empty files
        // and of their folders.
        bool flushes_whole;
        // One flush of the whole file system writes all it holds, new files' data among it, and
        // their entries: cheaper than a flush of the device's cache per small file, journal or not.
        bool can_flush_whole;
    };
    // Of the file system that holds folder, whose identity is given.
    facts of(const held_folder& folder, const file_identity& identity);

    // Whether a flush of a whole file system would now write little beyond the batch's own, of
    // which `own` bytes may still be in memory, for `files` files that it would spare a flush each:
    // it writes every program's unwritten data there, and waits for it. Looked at anew at most
    // every 100 ms.
    bool quiet(std::uint64_t own, std::size_t files);

  private:
    std::vector<std::pair<std::uint64_t, facts>> known_; // by volume
    std::chrono::steady_clock::time_point looked_{};
    std::optional<std::uint64_t> unwritten_;
};

// How far a batch has got, as it tells its caller, and the caller's answer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// How far a batch has got.
struct batch_progress {
    std::int64_t files_done = 0; // complete files
    std::int64_t files_total = 0;
    std::string file_name;               // the file being written, as the pattern named it
    std::int64_t file_bytes_written = 0; // of the file being written, 0 between files
    std::int64_t file_bytes_total = 0;
    std::int64_t batch_bytes_written = 0;
    std::optional<std::int64_t> batch_bytes_total; // known when every file has the same size
    // The total where it is known, else the sizes of the files begun and the middle of the range
    // for each file still to come: never below what was written.
    std::int64_t batch_bytes_expected = 0;
    bool finishing = false; // the batch is over; waiting for the device to hold its files
    // While finishing, and between the flushes of a group, complete files still to be flushed.
    std::int64_t files_to_make_safe = 0;
};

// Called before each file, after each piece of a file's content, between the flushes of a group
// of files, and while finishing; returns whether to go on. The answer between flushes and while
// finishing is not heeded: complete files are made safe whatever comes.
using progress_callback = std::function<bool(const batch_progress&)>;

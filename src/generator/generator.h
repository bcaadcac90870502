// Writes one batch of zero-filled filler files into a folder.
#pragma once

#include "generate_error.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The extensions a file may draw when no fixed one is given, in the order the window lists them.
inline constexpr std::array<std::string_view, 8> extentions{"zip", "exe", "txt", "py",
                                                            "pdf", "mp4", "mp3", "png"};

// Thrown when the progress callback stops a batch: the complete files stay, the one being
// written is removed.
struct generate_cancelled : std::runtime_error {
    explicit generate_cancelled(std::int64_t files_done);
    std::int64_t files_done;
};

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

// Writes files 1 to files_len as folder/<name>.<ext>, each a random whole number of megabytes
// from min_size to max_size of zero bytes, all into the folder that was at that path when the
// batch began. Stops at the first failure; files written before it stay, and any made after the
// file a late failure concerns are removed, so the batch ends at its failing file. Never replaces
// anything that already exists. Returns, or throws, only once each file with data and each folder
// that got a file are flushed to the device, and never holds more than 64 MiB of the batch in
// memory waiting for it. A message that ends a batch leads with what stopped it and names, after
// a blank line, each file or folder that is not safe: after a write or a flush that the device
// failed (a full disk is no such failure), every file not yet safe, since no later flush proves
// anything.
void generate_files(std::int64_t files_len, const std::string& folder,
                    const std::string& name_pattern = "", std::int64_t min_size = 1,
                    std::int64_t max_size = 10,
                    const std::optional<std::string>& selected_ext = std::nullopt,
                    const progress_callback& progress = {});

// What the platform offers to get a batch's files onto the device: steering write-back of pieces
// as they are written, and flushing files and folders.
#pragma once

#include "zero_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A file of the batch, held open after the writer has closed it, until its data is on the
// device. Closing it reports nothing: the writer's own close was checked.
struct held_file;

// Opens a second handle to the file being written, so that it can be waited for and flushed
// later. Throws generate_error naming path.
std::shared_ptr<held_file> hold_file(native_file file, const std::string& path);

// Starts the device writing the piece just written, without waiting for it.
void start_write_back(held_file& file, std::int64_t offset, std::int64_t length);

// Returns once the piece no longer waits in memory for the device. Throws generate_error naming
// the file: "Cannot write '<path>': <reason>".
void wait_write_back(held_file& file, std::int64_t offset, std::int64_t length);

// Returns once the file's data is on the device, so that a power failure cannot lose it. Throws
// generate_error naming the file.
void flush_file(held_file& file);

// Returns once the entries of the folder, or of its sub-folder sub ("" for the folder itself),
// are on the device. Throws generate_error naming that folder.
void flush_folder(const held_folder& folder, const std::string& sub);

// How many files a batch may hold open at once, beside the one it writes and the folder, from
// what the process may still open now, less a margin for the program's own needs; at least 1.
std::size_t files_to_hold(const held_folder& folder, std::size_t at_most);

// Creates new files and fills them with zero bytes, never touching an existing entry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// An open file: a descriptor on POSIX systems, a HANDLE on Windows.
using native_file = std::intptr_t;

// Creates path exclusively for writing: an existing file, folder or link there is a failure and
// is left as it was. Throws generate_error.
native_file create_new_file(const std::string& path);

// Told the offset and length of each piece just written; returns whether to go on.
using piece_written = std::function<bool(std::int64_t offset, std::int64_t length)>;

// Writes size zero bytes to file, looping over short writes and interruptions. Returns false when
// after_piece stopped it early. path only names the file in errors. Throws generate_error.
bool write_zeros(native_file file, const std::string& path, std::int64_t size,
                 const piece_written& after_piece = {});

// Closes file and reports what closing reports. Throws generate_error.
void close_file(native_file file, const std::string& path);

// Closes file when a failure is already on its way, which whatever closing says would not change.
void abandon_file(native_file file);

// Removes a file that the batch has just created and closed. Throws generate_error.
void remove_new_file(const std::string& path);

// Creates path, writes size zero bytes and closes it, on failure too. Throws generate_error.
void write_zero_file(const std::string& path, std::int64_t size);

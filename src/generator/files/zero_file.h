// Creates new files and fills them with zero bytes, never touching an existing entry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// An open file: a descriptor on POSIX systems, a HANDLE on Windows.
using native_file = std::intptr_t;

// Whether new files are written around the page cache where the file system takes that. Only
// tests and benchmarks clear it, to reach the buffered way on any file system.
inline bool around_cache_allowed = true;

// Creates path exclusively for writing: an existing file, folder or link there is a failure and
// is left as it was. The file is opened to be written around the page cache where the file
// system takes that, and through it where not. Throws generate_error.
native_file create_new_file(const std::string& path);

// A piece of a file just written.
struct written_piece {
    std::int64_t offset;
    std::int64_t length;
    // Whether it went into the page cache, which still has to write it back to the device; a
    // piece written around the cache is with the device already, awaiting only a flush.
    bool cached;
};

// Told each piece just written; returns whether to go on.
using piece_written = std::function<bool(const written_piece&)>;

// Writes size zero bytes to file, looping over short writes and interruptions. A file system
// that refuses to be written around its cache gets the rest of the file through it. Returns
// false when after_piece stopped it early. path only names the file in errors. Throws
// generate_error.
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

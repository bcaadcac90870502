// Creates new files and fills them with zero bytes, never touching an existing entry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// An open file: a descriptor on POSIX systems, a HANDLE on Windows.
using native_file = std::intptr_t;

// The folder a batch writes into, opened once at its first file, so that every file of the batch
// is created in that one folder and flushed there, whatever another program renames or puts in
// its place meanwhile.
struct held_folder {
    native_file handle; // a descriptor or a HANDLE of the folder itself
    std::string path;   // as given, to name it and its files in messages
    // Where files are created by path, as on Windows: the folder's one path as those calls take
    // it, resolved when the folder was opened; empty where files are created by the handle.
    std::string resolved = {};
};

// Opens the folder that paths "<folder>/<name>" lead into. Throws generate_error naming the
// batch's first file, since the folder stands in its path: "Cannot create '<first_file>': ...".
held_folder open_folder(const std::string& folder, const std::string& first_file);

// Closes the folder; what closing says changes nothing for files already flushed.
void close_folder(const held_folder& folder);

// Whether the folder's path still leads to the folder held, and not to one that was renamed
// there or made anew after another program moved it away.
bool folder_still_at_its_path(const held_folder& folder);

// Whether new files are written around the page cache where the file system takes that. Only
// tests and benchmarks clear it, to reach the buffered way on any file system.
inline bool around_cache_allowed = true;

// Creates the file name (which may lead into existing sub-folders) inside the folder,
// exclusively for writing: an existing file, folder or link there is a failure and is left as it
// was. The file is opened to be written around the page cache where the file system takes that,
// and through it where not. Throws generate_error naming "<folder>/<name>".
native_file create_new_file(const held_folder& folder, const std::string& name);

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
void remove_new_file(const held_folder& folder, const std::string& name);

// The path of a file of the folder, as messages name it.
std::string path_in(const held_folder& folder, const std::string& name);

// Creates name in folder, writes size zero bytes and closes both, on failure too. Throws
// generate_error.
void write_zero_file(const std::string& folder, const std::string& name, std::int64_t size);

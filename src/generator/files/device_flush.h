// The platform's own ways to put what a batch wrote onto the device: write-back started and
// waited for piece by piece, and the flushes of files and folders.
#pragma once

#include "new_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Opens a second handle of the file being written, so that it can be waited for and flushed
// after the writer has closed its own. Throws generate_error naming path.
native_file hold_file(native_file file, const std::string& path);

// Closes a handle that hold_file gave; closing it reports nothing, as the writer's own close was
// checked.
void release_file(native_file held);

// Whether write-back can be started and waited for piece by piece, as Linux can. Where not,
// starting it does nothing and waiting for a piece flushes the whole file.
bool write_back_by_piece();

// Starts the device writing the piece just written, without waiting for it. Throws
// device_failure naming path: "Cannot write '<path>': <reason>".
void start_write_back(native_file held, const std::string& path, std::int64_t offset,
                      std::int64_t length);

// Returns once the piece no longer waits in memory for the device. Throws as start_write_back.
void wait_write_back(native_file held, const std::string& path, std::int64_t offset,
                     std::int64_t length);

// Returns once the file's data and size are on the device, so that a power failure cannot lose
// them: fdatasync on Linux, F_FULLFSYNC where it exists and fsync where not on other POSIX
// systems, FlushFileBuffers on Windows. Throws as start_write_back.
void flush_file(native_file held, const std::string& path);

// Asks the system to drop what its page cache still holds of a file just flushed, where it has
// a way; a file system that cached it anyway would otherwise keep it all in memory.
void leave_cache(native_file held);

// Returns once the folder's new entries are on the device, where this system can flush them; a
// folder it cannot flush, for lack of a right to or of a way, as a drop box, is left as it is,
// its entries as safe as the files' own flushes make them. Throws device_failure naming the
// folder: "Cannot finish writing to '<path>': <reason>".
void flush_folder(const held_folder& folder);

// Throws device_failure naming the folder where its file system failed a write of its own that no
// flush since has reported: ext4 aborts its journal when a commit fails, and a later flush of
// changes that commit carried, one that the kernel's timer or another program's sync started,
// answers with success. "Cannot finish writing to '<path>': <reason>". Elsewhere a flush reports
// its own failures, and this does nothing.
void confirm_flushes(const held_folder& folder);

// Whether the folder's file system journals a new file with its entry, so that the folder's flush
// alone makes a new empty file safe: ext4 with a journal, XFS and btrfs on Linux, NTFS and ReFS
// on Windows. Elsewhere, as on ext2 or FAT, a new file's own flush writes what makes it a file,
// and the folder's flush alone leaves an entry that leads nowhere after a power cut. False where
// it cannot tell.
bool journals_new_files(const held_folder& folder);

// Whether flush_file_system can flush the folder's file system: on Linux, with syncfs, a folder
// held to be flushed; no portable call does it, and on Windows only an administrator may.
bool can_flush_file_system(const held_folder& folder);

// How much data every program together has written that the system still holds in memory, not yet
// on its devices; nothing where the system does not tell.
std::optional<std::uint64_t> unwritten_bytes();

// Returns once everything the folder's file system holds in memory is on the device, the inodes
// of new files among it. Throws device_failure naming the folder: "Cannot finish writing to
// '<path>': <reason>".
void flush_file_system(const held_folder& folder);

// How many files a batch may hold open at once, beside the one it writes and its folders, from
// what the process may still open now, less a margin for the program's own needs; at least 1.
std::size_t files_to_hold(const held_folder& folder, std::size_t at_most);

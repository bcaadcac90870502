// The platform's own ways to make a batch's files: the folder held open, new files created in it
// and filled with zeros, never touching an existing entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// An open file or folder: a descriptor on POSIX systems, a HANDLE on Windows.
using native_file = std::intptr_t;

// A folder held open, so that what is made in it lands in that one folder, whatever another
// program renames or puts in its place meanwhile.
struct held_folder {
    native_file handle;
    std::string path; // as messages name it
    // Whether the handle can flush the folder's entries: a drop box, which may be written and
    // searched but not read, can be held only to be found by.
    bool flushable = false;
    // Where some paths must still be resolved by hand, as on Windows: the folder's one path as
    // the system's calls take it, resolved when it was opened; empty elsewhere.
    std::string resolved = {};
};

// Opens the folder that paths "<folder>/<name>" lead into, the folder of a batch. Throws
// generate_error naming the batch's first file, since the folder stands in its path:
// "Cannot create '<first_file>': ...".
held_folder open_folder(const std::string& folder, const std::string& first_file);

// Closes a folder; what closing says changes nothing for what was already flushed.
void close_folder(const held_folder& folder);

// What tells one file or folder from every other on the machine: its volume and its number there.
struct file_identity {
    std::uint64_t volume = 0, index = 0;
    bool operator==(const file_identity&) const = default;
};

// The identity of the folder held.
file_identity identity_of(const held_folder& folder);

// Where the folder's path leads now, against the folder that had the identity `was` when it was
// held: to that folder; elsewhere, to nothing or to a folder that was renamed there or made anew
// after another program moved that one away; or nowhere it can tell, since the path cannot be
// followed, with the system's reason. The folder need no longer be held.
struct folder_at_path {
    enum { held, elsewhere, unreachable } leads;
    std::string reason = {};
};
folder_at_path where_path_leads(const held_folder& folder, const file_identity& was);

// The folder that folder_part leads to from the batch's folder, named as open_entry_folder names
// it and found by where_path_leads as it would find that one, without opening it: the end's check
// of a folder no longer held.
held_folder folder_named(const held_folder& batch, const std::string& folder_part);

// Where a new file of a batch goes: the folder part of its name ("" where it has none), which
// the file system resolves from the batch's folder, and the file's own name in that folder.
struct entry_place {
    std::string folder_part;
    std::string entry;
};

// Splits a name as the platform's paths do: at the last '/' (on Windows, '/' or '\').
entry_place place_of(const std::string& name);

// Opens the folder that folder_part leads to from the batch's folder ("" for that folder
// itself), as the file system resolves it, so that entries are created in it and it is flushed
// after them. Throws generate_error naming file, the first file to be made there.
held_folder open_entry_folder(const held_folder& batch, const std::string& folder_part,
                              const std::string& file);

// A file just created by the batch, and how its pieces go to the device: around the page cache,
// or through it.
struct new_file {
    native_file handle;
    bool around_cache;
    // Whether the way is known yet: where it is chosen at the first piece, an empty file costs
    // nothing to choose it.
    bool way_known = true;
    // Where removing the file by its name could reach another's file, as on Windows, its identity,
    // for removal to check; elsewhere none.
    file_identity identity = {};
};

// Creates entry in the folder, exclusively for writing: an existing file, folder or link there
// is a failure and is left as it was. The file is to be written around the page cache where the
// file system takes that, and through it where not. Throws generate_error naming path.
new_file create_new_file(const held_folder& folder, const std::string& entry,
                         const std::string& path);

// Has the file's pieces go through the page cache, where their way is still to be chosen: a small
// file whose file system is flushed whole reaches the device with that one flush, where writing
// around the cache would wait for the device at every piece. Elsewhere the way stays as it is.
void write_through_cache(new_file& file);

// The most write_zeros writes in one call: larger pieces gain no speed (see bench/piece_sweep).
// A whole number of 64 KiB, as every piece but a file's last is, so that writes around the cache
// stay aligned on every system.
inline constexpr std::int64_t largest_piece = 4 << 20;

// Writes length zero bytes, at most largest_piece, at offset, where the file's earlier pieces
// end, looping over short writes and interruptions. A file system that refuses a piece around its
// cache gets it, and the rest of the file, through it, and file.around_cache says so from then
// on. path only names the file in errors. Throws write_refused when a write is refused, or
// generate_error.
void write_zeros(new_file& file, const std::string& path, std::int64_t offset, std::int64_t length);

// A buffer of largest_piece bytes for write_bytes, as the platform's zeros are held: aligned far
// beyond any sector, in huge pages where the system gives them, since the device then takes a
// piece in fewer, larger requests. Null when there is no memory for it.
char* new_piece_buffer();
void free_piece_buffer(char* buffer);

// Writes length bytes from bytes at offset, as write_zeros writes zeros. bytes is aligned to
// 4,096 and holds at least length rounded up to a whole 4,096, since a write around the cache
// takes whole sectors from aligned memory.
void write_bytes(new_file& file, const std::string& path, std::int64_t offset, const char* bytes,
                 std::int64_t length);

// The room of the volume that holds file, in bytes: what the batch may still take, and the
// whole. Nothing where the system cannot tell.
struct volume_room {
    std::uint64_t available, total;
};
std::optional<volume_room> room_of(native_file file);

// Closes file and reports what closing reports, as a device_failure.
void close_file(native_file file, const std::string& path);

// Closes file when a failure is already on its way, which whatever closing says would not change.
void abandon_file(native_file file);

// Removes entry, which the batch has just created as `made` and closed, from the folder, and never
// a file that another program put in its place. Throws generate_error naming path.
void remove_new_file(const held_folder& folder, const std::string& entry, const std::string& path,
                     const new_file& made);

// The path of a file of the folder, as messages name it.
std::string path_in(const held_folder& folder, const std::string& name);

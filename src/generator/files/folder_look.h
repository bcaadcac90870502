// The platform's side of a look at a folder before a batch: what it holds, which names its file
// system refuses, and whether files can be made in it. Nothing is made or changed.
#pragma once

#include "new_file.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Calls each with the name of every entry in the folder but "." and "..", and stops when it says
// no. Returns false where the folder cannot be read, as a drop box that may be written and
// searched but not read.
bool list_entries(const held_folder& folder, const std::function<bool(std::string_view)>& each);

// The form in which the folder's file system tells names apart: the name itself on POSIX systems;
// upper case on Windows, whose file systems take "a.txt" and "A.TXT" for one name.
std::string entry_key(std::string_view name);

// Whether anything, a link included, is at name in the folder, looked at by itself.
bool entry_in(const held_folder& folder, const std::string& name);

// What the folder's file system takes as the name of a new file, read once for a look.
struct name_rules {
    // The longest name, in the file system's own units; -1 where it does not say.
    std::int64_t longest = -1;
};
name_rules name_rules_of(const held_folder& folder);

// Why a new file named entry, at path as messages name it, could not be created under those
// rules, as its creation would fail: "Cannot create '<path>': File name too long"; nothing when
// it can be.
std::optional<std::string> entry_name_fault(const name_rules& rules, const std::string& entry,
                                            const std::string& path);

// Why no file can be created in the folder at all, in the words a creation would give (no right
// to write there, a file system mounted read-only); nothing where files can be, or where the
// platform cannot tell before it tries.
std::optional<std::string> folder_write_fault(const held_folder& folder);

// The words a creation gives for a name that is already taken.
std::string taken_reason();

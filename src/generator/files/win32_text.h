// Text as the Win32 file functions take and give it: paths in UTF-16, reasons in UTF-8.
#pragma once

#include "new_file.h"

#include <optional>
#include <string>
#include <string_view>

// The UTF-8 path as an absolute UTF-16 path with the \\?\ prefix, so that paths beyond 260
// characters work, and every name in it stands as written: Windows' own tidying of a path drops
// a dot or a space that ends a name, which leads to another folder or to none. Throws
// generate_error for the operation on shown when the path is no UTF-8.
std::wstring windows_path(const std::string& path, std::string_view operation,
                          const std::string& shown);
std::wstring windows_path(const std::string& path, std::string_view operation);

// The folder's path in that form, in UTF-8, without a closing backslash but at a volume's root.
std::string resolved_folder(const std::string& folder, std::string_view operation,
                            const std::string& shown);

// The path of name (which may lead through sub-folders) inside the held folder, in the same
// form. Throws generate_error for the operation on the name's path.
std::wstring windows_path_in(const held_folder& folder, const std::string& name,
                             std::string_view operation);

// The same path in UTF-8, as held_folder::resolved keeps it.
std::string resolved_in(const held_folder& folder, const std::string& name,
                        std::string_view operation);

// Where folder_part leads from the held folder, resolved name by name as Windows resolves a
// path: the names below the folder, separated by backslashes ("" for the folder itself), or
// nothing where ".." leads out of it. Throws generate_error as windows_path_in.
std::optional<std::wstring> names_below(const held_folder& folder, const std::string& folder_part,
                                        std::string_view operation);

// A UTF-8 name in UTF-16. Throws generate_error for the operation on shown when it is no UTF-8.
std::wstring wide_name(const std::string& name, std::string_view operation,
                       const std::string& shown);

// What Windows says of an error, in UTF-8, without its closing period and line break.
std::string windows_reason(unsigned long error);

// Throws generate_error for a failed operation on path, with the reason Windows gives.
[[noreturn]] void fail_windows(std::string_view operation, const std::string& path,
                               unsigned long error);

// The same as a device_failure.
[[noreturn]] void fail_windows_device(std::string_view operation, const std::string& path,
                                      unsigned long error);

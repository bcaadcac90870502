// Text as the Win32 file functions take and give it: paths in UTF-16, reasons in UTF-8.
#pragma once

#include <string>
#include <string_view>

// The UTF-8 path as an absolute UTF-16 path with the \\?\ prefix, so that paths beyond 260
// characters work too. Throws generate_error for the operation on path when it is no UTF-8.
std::wstring windows_path(const std::string& path, std::string_view operation);

// What Windows says of an error, in UTF-8, without its closing period and line break.
std::string windows_reason(unsigned long error);

// Throws generate_error for a failed operation on path, with the reason Windows gives.
[[noreturn]] void fail_windows(std::string_view operation, const std::string& path,
                               unsigned long error);

// What tests need to know of the platform they run on, behind one header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// The system's own words for a failure, as the generator's messages quote them: the text of the
// POSIX error, or on Windows that of the Windows error the same failure gives there.
std::string os_reason(int posix_error, unsigned long windows_error);

// Windows error numbers (winerror.h), named here so that portable tests need not include it.
inline constexpr unsigned long windows_path_not_found = 3;
inline constexpr unsigned long windows_file_exists = 80;

// How many bytes the file system has allocated to the file.
std::uintmax_t allocated_bytes(const std::filesystem::path& file);

// Whether file names here may hold the character, as POSIX names may hold any but '/'.
bool names_may_hold(char c);

// Whether a backslash in a file name leads into a folder, as on Windows.
bool backslash_leads_into_a_folder();

// What run writes to standard error, through the C library's stream as a program writes it.
std::string written_to_standard_error(const std::function<void()>& run);

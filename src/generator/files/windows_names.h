// The file names that Windows would not create as a plain new file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Why Windows cannot take the last part of path as the name of a new file, or nothing. Beyond
// what it refuses outright, "a:b" would add a stream b to a file a, and "nul.txt" or "COM1.log"
// open a device, so neither may ever be opened as a new file.
std::optional<std::string> windows_name_fault(std::string_view path);

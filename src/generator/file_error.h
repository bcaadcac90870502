// The one form of every file-system error of a batch: "Cannot <operation> '<path>': <reason>".
#pragma once

#include <string>
#include <string_view>

// The path as a message shows it, with a NUL spelled out so that it cannot end the text early.
std::string shown_path(const std::string& path);

// Throws generate_error for a failed operation on path, with the reason errno gives.
[[noreturn]] void fail(std::string_view operation, const std::string& path, int error);

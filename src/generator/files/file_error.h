// The one form of every file-system error of a batch: "Cannot <operation> '<path>': <reason>".
#pragma once

#include <string>
#include <string_view>

// Throws generate_error for a failed operation on path, for the given reason.
[[noreturn]] void fail_because(std::string_view operation, const std::string& path,
                               std::string_view reason);

// Throws generate_error for a failed operation on path, with the reason errno gives.
[[noreturn]] void fail(std::string_view operation, const std::string& path, int error);

// Cut at a NUL, the path would name another file, so one anywhere is a failure to create it.
void refuse_nul(const std::string& path);

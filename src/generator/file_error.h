// The one form of every file-system error of a batch: "Cannot <operation> '<path>': <reason>".
#pragma once

#include <string>
#include <string_view>

// Throws generate_error for a failed operation on path, with the reason errno gives.
[[noreturn]] void fail(std::string_view operation, const std::string& path, int error);

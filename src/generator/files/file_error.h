// The one form of every file-system error of a batch: "Cannot <operation> '<path>': <reason>".
#pragma once

#include "generate_error.h"

#include <string>
#include <string_view>

// A failure after which the device may have lost data it had already taken: a write, a
// write-back or a flush that failed for another reason than a file system with no room left.
// Once one has come, no later flush on that device proves anything.
struct device_failure : generate_error {
    using generate_error::generate_error;
};

// "Cannot <operation> '<path>': <reason>", the path shown as messages show it.
std::string failure_text(std::string_view operation, const std::string& path,
                         std::string_view reason);

// Throws generate_error for a failed operation on path, for the given reason.
[[noreturn]] void fail_because(std::string_view operation, const std::string& path,
                               std::string_view reason);

// Throws generate_error for a failed operation on path, with the reason errno gives.
[[noreturn]] void fail(std::string_view operation, const std::string& path, int error);

// The same as no_room.
[[noreturn]] void fail_no_room(std::string_view operation, const std::string& path, int error);

// The same as a device_failure.
[[noreturn]] void fail_device(std::string_view operation, const std::string& path, int error);

// Throws generate_error for a file that cannot be made since its folder is not there:
// "Cannot create '<file>': the folder '<folder>' does not exist".
[[noreturn]] void fail_no_folder(const std::string& file, const std::string& folder);

// Cut at a NUL, the path would name another file, so one anywhere is a failure to create it.
void refuse_nul(const std::string& path);

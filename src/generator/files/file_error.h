// The one form of every file-system error of a batch: "Cannot <operation> '<path>': <reason>".
#pragma once

#include "generate_error.h"

#include <cstdint>
#include <string>
#include <string_view>

// A write that the file system refused, with what tells a full disk from a failing device, and
// how much of the piece it took before.
struct write_refused : generate_error {
    enum class reason {
        limit,    // a quota or a limit on a file's size, met before anything is taken
        no_space, // the file system's own word for a full disk
        io,       // the device failed to take what it was given
        other,
    };
    write_refused(reason why_refused, const std::string& text, std::int64_t taken)
        : generate_error(text), why(why_refused), written(taken) {}
    reason why;
    std::int64_t written;
};

// A change the file system refused as read-only. ext4 turns so on its own when its journal meets a
// failing device, also through another program's flush before the batch's own, and then answers
// later flushes with success: after one, no flush proves anything, as after a device_failure. A
// volume mounted read-only refuses so too, and that is no failing device.
struct read_only_refusal : generate_error {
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

// The same as a device_failure.
[[noreturn]] void fail_device(std::string_view operation, const std::string& path, int error);

// Throws generate_error for a file that cannot be made since its folder is not there:
// "Cannot create '<file>': the folder '<folder>' does not exist".
[[noreturn]] void fail_no_folder(const std::string& file, const std::string& folder);

// Cut at a NUL, the path would name another file, so one anywhere is a failure to create it.
void refuse_nul(const std::string& path);

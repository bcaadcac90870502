// The failures of a batch, thrown from every layer of the generator.
#pragma once

#include <stdexcept>

// Any failure of a batch; what() names the path or the pattern at fault.
struct generate_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A write refused for want of room: a full disk, a quota, or a limit on a file's size. The file it
// concerns stays as far as it got, and what was written before it is as safe as ever.
struct no_room : generate_error {
    using generate_error::generate_error;
};

// A failure after which the device may have lost data it had already taken: a write, a
// write-back or a flush that failed for another reason than a file system with no room left.
// Once one has come, no later flush on that device proves anything.
struct device_failure : generate_error {
    using generate_error::generate_error;
};

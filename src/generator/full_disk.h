// The one rule that tells a full disk from a failing device when a write is refused.
#pragma once

#include "file_error.h"
#include "new_file.h"

#include <optional>

// Whether a refused write met a limit or a file system that is full, which refuse it before
// taking anything, rather than a device that failed to take what it was given: a loop device or
// a thinly provisioned disk says "no space" with the file system above it half empty, and an I/O
// error is a failing device whatever the room. room is the volume's as the file system reports it
// after the refusal.
bool is_full_disk(write_refused::reason why, const std::optional<volume_room>& room);

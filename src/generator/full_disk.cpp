#include "full_disk.h"

#include <algorithm>

bool is_full_disk(write_refused::reason why, const std::optional<volume_room>& room) {
    if (why == write_refused::reason::limit)
        return true;
    if (why != write_refused::reason::no_space || !room)
        return false;
    // Less than two pieces, or than a hundredth of the volume, which a file system keeps back
    // for its own needs before it says it is full.
    return room->available < std::max<std::uint64_t>(2 * largest_piece, room->total / 100);
}

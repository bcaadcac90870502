#include "full_disk.h"

#include <algorithm>

bool is_full_disk(write_refused::reason why, const std::optional<volume_room>& room) {
    if (why == write_refused::reason::limit)
        return true;
    // A device that failed to take what it was given says so, whatever the room; any other word
    // for a refused write, even one no disk gives, as a FUSE FAT driver's "operation not
    // permitted", means no room when there is none.
    if (why == write_refused::reason::io || !room)
        return false;
    // A full file system may still report a little room, which its own bookkeeping takes: less
    // than two pieces, or than a hundredth of the volume, is none.
    return room->available < std::max<std::uint64_t>(2 * largest_piece, room->total / 100);
}

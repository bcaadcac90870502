#include "file_systems.h"

#include "device_flush.h"

#include <algorithm>

namespace {

// What the system may hold unwritten for a flush of the whole file system still to be short: a
// fraction of a second of a disk's writing, against a flush of the device's cache for each empty
// file and folder of a group. The count is the whole system's, the batch's own metadata on its way
// among it, since Linux tells no file system's own.
constexpr std::uint64_t quiet_bytes = 32 << 20;

// And more for each file waiting for that flush, which spares it a flush of the device's cache of
// its own: about what a disk writes in the time it takes to flush its cache once.
constexpr std::uint64_t bytes_per_flush = 1 << 20;

constexpr std::chrono::milliseconds look_again{100};

} // namespace

file_systems::facts file_systems::of(const held_folder& folder, const file_identity& identity) {
    const auto known = std::find_if(known_.begin(), known_.end(), [&](const auto& volume) {
        return volume.first == identity.volume;
    });
    if (known != known_.end())
        return known->second;
    const bool journals = journals_new_files(folder);
    const bool whole = can_flush_file_system(folder);
    const facts found{journals, !journals && whole, whole};
    // A drop box can be found but not flushed, and tells nothing of the file system's flush.
    if (folder.flushable)
        known_.emplace_back(identity.volume, found);
    return found;
}

bool file_systems::quiet(std::uint64_t own, std::size_t files) {
    const auto now = std::chrono::steady_clock::now();
    if (looked_ == std::chrono::steady_clock::time_point{} || now - looked_ >= look_again) {
        unwritten_ = unwritten_bytes();
        looked_ = now;
    }
    // What the batch wrote through the cache and has not flushed yet is the flush's own work.
    return unwritten_ && *unwritten_ - std::min(*unwritten_, own) <=
                             std::max<std::uint64_t>(quiet_bytes, files * bytes_per_flush);
}

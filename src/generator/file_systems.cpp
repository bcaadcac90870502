#include "file_systems.h"

#include "device_flush.h"

#include <algorithm>

namespace {

// What the system may hold unwritten for a flush of the whole file system still to be short: a
// fraction of a second of a disk's writing, against a flush of the device's cache for each empty
// file and folder of a group. The count is the whole system's, the batch's own metadata on its way
// among it, since Linux tells no file system's own.
constexpr std::uint64_t quiet_bytes = 32 << 20;

constexpr std::chrono::milliseconds look_again{100};

} // namespace

file_systems::facts file_systems::of(const held_folder& folder, const file_identity& identity) {
    const auto known = std::find_if(known_.begin(), known_.end(), [&](const auto& volume) {
        return volume.first == identity.volume;
    });
    if (known != known_.end())
        return known->second;
    const bool journals = journals_new_files(folder);
    const facts found{journals, !journals && can_flush_file_system(folder)};
    // A drop box can be found but not flushed, and tells nothing of the file system's flush.
    if (folder.flushable)
        known_.emplace_back(identity.volume, found);
    return found;
}

bool file_systems::quiet() {
    const auto now = std::chrono::steady_clock::now();
    if (looked_ == std::chrono::steady_clock::time_point{} || now - looked_ >= look_again) {
        const auto unwritten = unwritten_bytes();
        quiet_ = unwritten && *unwritten <= quiet_bytes;
        looked_ = now;
    }
    return quiet_;
}

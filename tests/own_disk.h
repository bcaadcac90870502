// The tests' own FUSE disk, tests/power_cut_fs, mounted for one test and gone with it; needs root
// and /dev/fuse.
#pragma once

#include "temp_folder.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs a shell command quietly; returns whether it succeeded.
bool run(const std::string& command);

struct power_cut_disk {
    // With the options power_cut_fs takes: --journal, --capacity, --slow-after and the others.
    explicit power_cut_disk(const std::vector<std::string>& options = {});
    ~power_cut_disk();
    power_cut_disk(const power_cut_disk&) = delete;
    power_cut_disk& operator=(const power_cut_disk&) = delete;

    // "settle" keeps everything as it stands, "cut" drops what was not flushed and fails every
    // write until "revive".
    void tell(const std::string& command) const;

    // With --hold-after: whether the file system now holds the write that took it past that much,
    // and letting that write go on. Either may be called from any thread; the hold also ends when
    // the disk goes.
    bool write_held() const;
    void release_write() const;

    temp_folder root;
    const std::filesystem::path mount_point = root.path / "mnt";
    pid_t daemon = -1;
    bool mounted = false;

  private:
    int hold_socket_ = -1;
    mutable std::atomic<bool> held_{false}, released_{false};
};

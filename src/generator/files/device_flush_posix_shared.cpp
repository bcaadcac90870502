// What the POSIX back ends share: held descriptors and how many may be held, and a folder's new
// entries flushed with fsync of the folder.
#include "device_flush.h"
#include "file_error.h"
#include "posix_calls.h"

#include <algorithm>
#include <unistd.h>
#include <vector>

native_file hold_file(native_file file, const std::string& path) {
    const int held = ::fcntl(static_cast<int>(file), F_DUPFD_CLOEXEC, 0);
    if (held < 0)
        fail("write", path, errno);
    return held;
}

void release_file(native_file held) {
    ::close(static_cast<int>(held));
}

void flush_folder(const held_folder& folder) {
    // Some file systems cannot flush a folder at all.
    if (folder.flushable &&
        retried([&] { return ::fsync(static_cast<int>(folder.handle)); }) != 0 && errno != EINVAL)
        fail_device("finish writing to", folder.path, errno);
}

std::size_t taken_handles(int any, std::size_t wanted) {
    std::vector<int> taken;
    while (taken.size() < wanted) {
        const int fd = ::fcntl(any, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            break;
        taken.push_back(fd);
    }
    for (int fd : taken)
        ::close(fd);
    return taken.size();
}

std::size_t files_to_hold(const held_folder& folder, std::size_t at_most) {
    // The soft limit alone says nothing of how many the program already has open (a window holds
    // dozens). A quarter of what is free stays free, for the program's other threads, which may
    // open a file while the batch holds the rest.
    constexpr std::size_t margin = 16;
    const std::size_t free =
        free_handles(static_cast<int>(folder.handle), at_most + std::max(margin, at_most / 3));
    const std::size_t spare = std::max(margin, free / 4);
    return free > spare ? std::min(at_most, free - spare) : 1;
}

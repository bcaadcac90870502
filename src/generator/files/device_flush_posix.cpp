// Portable POSIX, for systems without sync_file_range: F_FULLFSYNC flushes where it exists, since
// fsync there leaves the data in the drive's own cache.
#include "device_flush.h"
#include "file_error.h"
#include "posix_calls.h"

#include <unistd.h>

namespace {

int flush_to_device(int fd) {
#ifdef F_FULLFSYNC
    // Some file systems do not take it, network ones among them; fsync is then the best there is.
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return 0;
#endif
    return ::fsync(fd);
}

} // namespace

void flush_file(native_file held, const std::string& path) {
    if (retried([&] { return flush_to_device(static_cast<int>(held)); }) != 0)
        fail_device("write", path, errno);
}

void leave_cache([[maybe_unused]] native_file held) {
#ifdef POSIX_FADV_DONTNEED
    ::posix_fadvise(static_cast<int>(held), 0, 0, POSIX_FADV_DONTNEED);
#endif
}

// Where a flush's success is not known to hide an earlier failure, there is nothing to ask.
void confirm_flushes(const held_folder&) {}

// Whether a file system journals new files is not told in any portable way, so every file gets
// its own flush.
bool journals_new_files(const held_folder&) {
    return false;
}

// No portable call flushes one file system.
bool can_flush_file_system(const held_folder&) {
    return false;
}

std::optional<std::uint64_t> unwritten_bytes() {
    return std::nullopt;
}

void flush_file_system(const held_folder&) {}

// Counted by taking them, a few hundred calls per batch: no portable call lists what is open.
std::size_t free_handles(int any, std::size_t wanted) {
    return taken_handles(any, wanted);
}

// Linux: sync_file_range steers write-back piece by piece, fdatasync flushes a file, and
// posix_fadvise drops what the page cache keeps of it.
#include "device_flush.h"
#include "file_error.h"
#include "posix_calls.h"

#include <unistd.h>

namespace {

// Some file systems have no write-back to steer; the file's flush still covers it.
bool unsupported(int error) {
    return error == ESPIPE || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

void steer(native_file held, const std::string& path, std::int64_t offset, std::int64_t length,
           unsigned flags) {
    const int fd = static_cast<int>(held);
    if (retried([&] { return ::sync_file_range(fd, offset, length, flags); }) != 0 &&
        !unsupported(errno))
        fail_device("write", path, errno);
}

} // namespace

bool write_back_by_piece() {
    return true;
}

void start_write_back(native_file held, const std::string& path, std::int64_t offset,
                      std::int64_t length) {
    steer(held, path, offset, length, SYNC_FILE_RANGE_WRITE);
}

void wait_write_back(native_file held, const std::string& path, std::int64_t offset,
                     std::int64_t length) {
    steer(held, path, offset, length,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

void flush_file(native_file held, const std::string& path) {
    if (retried([&] { return ::fdatasync(static_cast<int>(held)); }) != 0)
        fail_device("write", path, errno);
}

void leave_cache(native_file held) {
    ::posix_fadvise(static_cast<int>(held), 0, 0, POSIX_FADV_DONTNEED);
}

// Portable POSIX, for systems without sync_file_range: waiting for a piece flushes its file,
// which covers every piece of that file written so far; fcntl(F_FULLFSYNC) flushes where it
// exists, since fsync there leaves the data in the drive's own cache.
#include "file_error.h"
#include "write_back.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

struct held_file {
    held_file(int original, std::string name)
        : fd(::fcntl(original, F_DUPFD_CLOEXEC, 0)), path(std::move(name)) {}
    ~held_file() {
        if (fd >= 0)
            ::close(fd);
    }
    held_file(const held_file&) = delete;
    held_file& operator=(const held_file&) = delete;

    int fd;
    std::string path;
    std::int64_t written_to = 0, flushed_to = 0;
};

namespace {

int flush_to_device(int fd) {
#ifdef F_FULLFSYNC
    // Network file systems may not take it; fsync is then the best there is.
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return 0;
#endif
    return ::fsync(fd);
}

void flush_written(held_file& file) {
    int result;
    do
        result = flush_to_device(file.fd);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        fail("write", file.path, errno);
    file.flushed_to = file.written_to;
}

} // namespace

std::shared_ptr<held_file> hold_file(native_file file, const std::string& path) {
    auto held = std::make_shared<held_file>(static_cast<int>(file), path);
    if (held->fd < 0)
        fail("write", path, errno);
    return held;
}

void start_write_back(held_file& file, std::int64_t offset, std::int64_t length) {
    file.written_to = std::max(file.written_to, offset + length);
}

void wait_write_back(held_file& file, std::int64_t offset, std::int64_t length) {
    if (offset + length > file.flushed_to)
        flush_written(file);
}

void flush_file(held_file& file) {
    // A flush for the last piece already took everything, the file's size included.
    if (file.flushed_to < file.written_to)
        flush_written(file);
}

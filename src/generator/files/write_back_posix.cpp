// Portable POSIX, for systems without sync_file_range: waiting for a piece flushes its file,
// which covers every piece of that file written so far; fcntl(F_FULLFSYNC) flushes where it
// exists, since fsync there leaves the data in the drive's own cache.
#include "file_error.h"
#include "flush_marks.h"
#include "write_back.h"
#include "write_back_posix_shared.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

struct held_file {
    held_file(int original, const std::string& name) : held(original, name), path(name) {}

    held_descriptor held;
    std::string path;
    flush_marks marks;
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
        result = flush_to_device(file.held.fd);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        fail("write", file.path, errno);
    file.marks.flushed();
}

} // namespace

std::shared_ptr<held_file> hold_file(native_file file, const std::string& path) {
    return std::make_shared<held_file>(static_cast<int>(file), path);
}

void start_write_back(held_file& file, std::int64_t offset, std::int64_t length) {
    file.marks.written(offset, length);
}

void wait_write_back(held_file& file, std::int64_t offset, std::int64_t length) {
    if (file.marks.waiting(offset, length))
        flush_written(file);
}

void flush_file(held_file& file) {
    if (file.marks.unflushed())
        flush_written(file);
}

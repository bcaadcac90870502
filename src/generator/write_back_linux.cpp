// Linux: sync_file_range steers write-back piece by piece; fdatasync and fsync flush.
#include "file_error.h"
#include "write_back.h"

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
};

namespace {

// Some file systems have no write-back to steer; the file's flush still covers it.
bool unsupported(int error) {
    return error == ESPIPE || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

void steer(held_file& file, std::int64_t offset, std::int64_t length, unsigned flags) {
    int result;
    do
        result = ::sync_file_range(file.fd, offset, length, flags);
    while (result != 0 && errno == EINTR);
    if (result != 0 && !unsupported(errno))
        fail("write", file.path, errno);
}

} // namespace

std::shared_ptr<held_file> hold_file(int fd, const std::string& path) {
    auto held = std::make_shared<held_file>(fd, path);
    if (held->fd < 0)
        fail("write", path, errno);
    return held;
}

void start_write_back(held_file& file, std::int64_t offset, std::int64_t length) {
    steer(file, offset, length, SYNC_FILE_RANGE_WRITE);
}

void wait_write_back(held_file& file, std::int64_t offset, std::int64_t length) {
    steer(file, offset, length,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

void flush_file(held_file& file) {
    int result;
    do
        result = ::fdatasync(file.fd);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        fail("write", file.path, errno);
}

void flush_folder(const std::string& folder) {
    int fd;
    do
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    // A drop box (write and search permission, no read) cannot be opened to be flushed. Its new
    // entries are then only as safe as the files' own flushes make them, which on journalling
    // file systems commit the entries with them; refusing a batch that wrote every file whole
    // would be a false failure.
    if (fd < 0 && errno == EACCES)
        return;
    if (fd < 0)
        fail("finish writing to", folder, errno);
    int result;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    // Some file systems cannot flush a folder at all; its files are flushed already.
    if (result != 0 && error != EINVAL)
        fail("finish writing to", folder, error);
}

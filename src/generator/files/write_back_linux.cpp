// Linux: sync_file_range steers write-back piece by piece, and fdatasync flushes a file.
#include "file_error.h"
#include "write_back.h"
#include "write_back_posix_shared.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// The path is kept beside the descriptor because failures may surface long after the writer has
// closed its own handle.
struct held_file {
    held_file(int original, const std::string& name) : held(original, name), path(name) {}

    held_descriptor held;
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
        result = ::sync_file_range(file.held.fd, offset, length, flags);
    while (result != 0 && errno == EINTR);
    // An unsupported call counts as done, so wait_write_back may return without having waited.
    if (result != 0 && !unsupported(errno))
        fail("write", file.path, errno);
}

} // namespace

std::shared_ptr<held_file> hold_file(native_file file, const std::string& path) {
    return std::make_shared<held_file>(static_cast<int>(file), path);
}

void start_write_back(held_file& file, std::int64_t offset, std::int64_t length) {
    steer(file, offset, length, SYNC_FILE_RANGE_WRITE);
}

// Waits out write-back already under way, starts the pages dirtied since, then waits for those
// too. This neither commits metadata nor empties the drive's cache, so flush_file is still needed.
void wait_write_back(held_file& file, std::int64_t offset, std::int64_t length) {
    steer(file, offset, length,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

// fdatasync also commits the metadata needed to read the data back, such as the file's size, but
// may skip timestamps.
void flush_file(held_file& file) {
    int result;
    do
        result = ::fdatasync(file.held.fd);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        fail("write", file.path, errno);
}

#include "write_behind.h"

#include "file_error.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

struct write_behind::held_file {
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

// Pipes, character devices and some file systems have no write-back to steer; the batch's final
// sync still covers them.
bool unsupported(int error) {
    return error == ESPIPE || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

void steer(int fd, const std::string& path, std::int64_t offset, std::int64_t length,
           unsigned flags) {
    if (fd < 0)
        return;
    int result;
    do
        result = ::sync_file_range(fd, offset, length, flags);
    while (result != 0 && errno == EINTR);
    if (result != 0 && !unsupported(errno))
        fail("write", path, errno);
}

} // namespace

write_behind::write_behind(std::int64_t limit) : limit_(limit) {}

void write_behind::next_file(int fd, const std::string& path) {
    current_fd_ = fd;
    current_path_ = path;
    current_.reset();
}

void write_behind::written(std::int64_t offset, std::int64_t length) {
    if (!current_)
        current_ = std::make_shared<held_file>(current_fd_, current_path_);
    steer(current_->fd, current_->path, offset, length, SYNC_FILE_RANGE_WRITE);
    pieces_.push_back({current_, offset, length});
    on_the_way_ += length;
    while (on_the_way_ > limit_)
        wait_oldest();
}

void write_behind::forget_current() {
    std::erase_if(pieces_, [this](const piece& p) {
        if (p.file != current_)
            return false;
        on_the_way_ -= p.length;
        return true;
    });
    current_fd_ = -1;
    current_.reset();
}

void write_behind::finish(const std::function<void()>& after_each) {
    while (!pieces_.empty()) {
        wait_oldest();
        if (after_each)
            after_each();
    }
}

void write_behind::wait_oldest() {
    const piece oldest = std::move(pieces_.front());
    pieces_.pop_front();
    on_the_way_ -= oldest.length;
    steer(oldest.file->fd, oldest.file->path, oldest.offset, oldest.length,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

void sync_file_system(const std::string& folder) {
    int fd;
    do
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail("finish writing to", folder, errno);
    const int result = ::syncfs(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0)
        fail("finish writing to", folder, error);
}

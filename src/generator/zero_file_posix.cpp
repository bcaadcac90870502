// POSIX: open(O_EXCL), writev gathering each piece from one small buffer, close, unlink.
#include "file_error.h"
#include "zero_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Every piece is gathered from this one small buffer, so the source of the copy stays in the CPU
// cache and memory does not grow with the file. 4 MiB pieces cost nothing against 16 MiB ones
// and let a slow USB stick answer Cancel within a fraction of a second (see bench/).
constexpr std::size_t zero_buffer_size = 64 * 1024;
constexpr std::size_t piece_buffers = 64;
alignas(4096) char zero_buffer[zero_buffer_size];

// Writes at most one piece; returns what write(2) returns.
ssize_t write_piece(int fd, std::int64_t size) {
    std::array<iovec, piece_buffers> pieces;
    std::size_t count = 0;
    for (; size > 0 && count < pieces.size(); ++count) {
        const auto len = static_cast<std::size_t>(
            std::min<std::int64_t>(size, static_cast<std::int64_t>(zero_buffer_size)));
        pieces[count] = {zero_buffer, len};
        size -= static_cast<std::int64_t>(len);
    }
    return ::writev(fd, pieces.data(), static_cast<int>(count));
}

} // namespace

native_file create_new_file(const std::string& path) {
    refuse_nul(path);
    int fd;
    do
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail("create", path, errno);
    return fd;
}

bool write_zeros(native_file file, const std::string& path, std::int64_t size,
                 const piece_written& after_piece) {
    const int fd = static_cast<int>(file);
    for (std::int64_t offset = 0; offset < size;) {
        const ssize_t written = write_piece(fd, size - offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("write", path, errno);
        }
        // A write that makes no progress means the device has no room left.
        if (written == 0)
            fail("write", path, ENOSPC);
        if (after_piece && !after_piece(offset, written))
            return false;
        offset += written;
    }
    return true;
}

void close_file(native_file file, const std::string& path) {
    // Linux releases the descriptor even when close reports EINTR, so only other errors count.
    if (::close(static_cast<int>(file)) != 0 && errno != EINTR)
        fail("close", path, errno);
}

void abandon_file(native_file file) {
    ::close(static_cast<int>(file));
}

void remove_new_file(const std::string& path) {
    if (::unlink(path.c_str()) != 0)
        fail("remove", path, errno);
}

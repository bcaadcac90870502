#include "zero_file.h"

#include "generator.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>

namespace {

// Every piece is gathered from this one small buffer, so the source of the copy stays in the CPU
// cache and memory does not grow with the file. The benchmarks in bench/ chose both sizes.
constexpr std::size_t zero_buffer_size = 64 * 1024;
constexpr std::size_t piece_buffers = 256; // 16 MiB per system call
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

// A NUL would otherwise end the message box text early.
std::string shown(const std::string& path) {
    std::string out;
    for (char c : path)
        out += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
    return out;
}

[[noreturn]] void fail(std::string_view operation, const std::string& path, int error) {
    throw generate_error(fmt::format("Cannot {} '{}': {}", operation, shown(path),
                                     std::generic_category().message(error)));
}

} // namespace

void write_zeros(int fd, const std::string& path, std::int64_t size) {
    while (size > 0) {
        const ssize_t written = write_piece(fd, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("write", path, errno);
        }
        // A write that makes no progress means the device has no room left.
        if (written == 0)
            fail("write", path, ENOSPC);
        size -= written;
    }
}

void write_zero_file(const std::string& path, std::int64_t size) {
    if (path.find('\0') != std::string::npos)
        throw generate_error(
            fmt::format("Cannot create '{}': the path contains a NUL character", shown(path)));
    int fd;
    do
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail("create", path, errno);
    try {
        write_zeros(fd, path, size);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Linux releases the descriptor even when close reports EINTR, so only other errors count.
    if (::close(fd) != 0 && errno != EINTR)
        fail("close", path, errno);
}

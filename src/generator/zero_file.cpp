#include "zero_file.h"

#include "generator.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <system_error>
#include <unistd.h>

namespace {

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

void write_zeros(int fd, const std::string& path, std::int64_t size, std::span<const char> zeros) {
    while (size > 0) {
        const auto piece = static_cast<std::size_t>(
            std::min<std::int64_t>(size, static_cast<std::int64_t>(zeros.size())));
        const ssize_t written = ::write(fd, zeros.data(), piece);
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

void write_zero_file(const std::string& path, std::int64_t size, std::span<const char> zeros) {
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
        write_zeros(fd, path, size, zeros);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Linux releases the descriptor even when close reports EINTR, so only other errors count.
    if (::close(fd) != 0 && errno != EINTR)
        fail("close", path, errno);
}

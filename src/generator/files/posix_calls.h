// The POSIX calls every POSIX file of the layer makes the same way.
#pragma once

#include <cerrno>
#include <cstddef>
#include <fcntl.h>

// Runs a system call again for as long as a signal interrupts it, and returns what it returned
// last: -1 with errno set, or what it gives on success.
template <typename Call>
auto retried(const Call& call) {
    auto result = call();
    while (result < 0 && errno == EINTR)
        result = call();
    return result;
}

// openat(2), new files made readable and writable for all that the umask allows.
inline int open_at(int folder, const char* name, int flags) {
    return retried([&] { return ::openat(folder, name, flags, 0666); });
}

// How many more descriptors the process may open now, counted up to `wanted`: as many as a dup of
// `any` gives before the first refusal, each closed again.
std::size_t taken_handles(int any, std::size_t wanted);

// The same, as each back end counts best; `any` is an open descriptor to count with.
std::size_t free_handles(int any, std::size_t wanted);

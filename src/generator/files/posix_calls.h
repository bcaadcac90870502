// The POSIX calls every POSIX file of the layer makes the same way.
#pragma once

#include <cerrno>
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

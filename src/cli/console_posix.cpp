// POSIX: isatty, the terminal's size from TIOCGWINSZ, and write(2) to the descriptor.
#include "console.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int fd_of(stream to) {
    return to == stream::out ? STDOUT_FILENO : STDERR_FILENO;
}

// Standard output and error as the program found them: a write to one that was closed fails as
// it would have, though the null device now holds its place.
bool found_closed[STDERR_FILENO + 1] = {};

} // namespace

void prepare_console() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        found_closed[fd] = true;
        // The lowest free descriptor is fd, unless the system has none left at all.
        if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd)
            std::_Exit(2);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

bool is_terminal(stream to) {
    return ::isatty(fd_of(to)) == 1;
}

bool erases_lines(stream to) {
    const char* term = std::getenv("TERM");
    return is_terminal(to) && term && *term && std::strcmp(term, "dumb") != 0;
}

int terminal_columns(stream to) {
    winsize size{};
    if (::ioctl(fd_of(to), TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 80;
    return size.ws_col;
}

write_result write_text(stream to, std::string_view text) {
    if (found_closed[fd_of(to)] && !text.empty())
        return {false, false, std::strerror(EBADF)};
    while (!text.empty()) {
        const ssize_t written = ::write(fd_of(to), text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write that takes nothing is a full disk, as coreutils has it.
        if (written <= 0) {
            const int error = written == 0 ? ENOSPC : errno;
            return {false, error == EPIPE, std::strerror(error)};
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

int end_by_stop(int stop_status) {
    const int signal = stop_status - 128;
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    return stop_status; // where the signal is ignored all the same, as a shell's job may be
}

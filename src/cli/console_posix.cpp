// POSIX: isatty, the terminal's size from TIOCGWINSZ, and write(2) to the descriptor.
#include "console.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int fd_of(stream to) {
    return to == stream::out ? STDOUT_FILENO : STDERR_FILENO;
}

} // namespace

bool is_terminal(stream to) {
    return ::isatty(fd_of(to)) == 1;
}

int terminal_columns(stream to) {
    winsize size{};
    if (::ioctl(fd_of(to), TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 80;
    return size.ws_col;
}

void write_text(stream to, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd_of(to), text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A closed pipe or a full disk leaves nothing to tell, and nowhere to tell it.
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

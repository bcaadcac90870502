/*
 * Runs a function in a forked process and brings the text of its exception back through a pipe.
 * The child leaves through _exit, which skips the exit handlers inherited from the test process.
 * The parent reads to the end of the pipe before it waits for the child.
 */
#include "child_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

std::string in_child(const std::function<void()>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return "<no pipe>";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::string what;
        try {
            body();
        } catch (const std::exception& e) {
            what = e.what();
        }
        [[maybe_unused]] auto ignored = ::write(pipe_fds[1], what.data(), what.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string what;
    char buffer[512];
    // Ends once no process holds the write end, which is why the parent closes its own copy first.
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        what.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A body that kills the child, by a signal for instance, fails the calling test here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return what;
}

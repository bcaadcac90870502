/*
 * Runs the built program as a child process and collects what it prints and how it ends. The
 * constructor makes two pipes and forks; the child sets up its streams and signals and becomes the
 * program, while the parent keeps the reading ends. finish() drains both pipes and then reaps the
 * child, and run_cli joins the two steps.
 */
#include "cli_run.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

[[noreturn]] void exec_cli(const std::vector<std::string>& arguments, const start_as& how) {
    std::vector<const char*> argv;
    for (const std::string& word : how.before)
        argv.push_back(word.c_str());
    // With `before` as {"prlimit", "--nofile=4"}, argv reads prlimit, --nofile=4, the program, its
    // arguments; execvp then looks up the wrapper, argv[0], in PATH.
    argv.push_back(QUELBRANT_CLI);
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    if (how.close_standard)
        for (int fd = 0; fd <= 2; ++fd)
            ::close(fd);
    // The stop signals as a terminal's shell leaves them: a test run started in the background of
    // a script ignores SIGINT, and one under nohup SIGHUP, which the program then rightly keeps
    // ignoring, so that a test's signal would never reach it.
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, SIG_DFL);
        sigaddset(&stops, signal);
    }
    ::sigprocmask(SIG_UNBLOCK, &stops, nullptr);
    ::execvp(argv[0], const_cast<char* const*>(argv.data()));
    ::_exit(127);
}

} // namespace

spawned::spawned(const std::vector<std::string>& arguments, const start_as& how) {
    int out_pipe[2], err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0)
        return;
    pid = ::fork();
    if (pid == 0) {
        // LeakSanitizer, where the program has it, cannot work under a tracer.
        if (!how.before.empty())
            ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        for (const std::string& setting : how.environment)
            ::putenv(const_cast<char*>(setting.c_str()));
        ::dup2(out_pipe[1], STDOUT_FILENO);
        // The file replaces the pipe on standard output, so the parent's `out` ends at once and
        // out_text stays empty.
        if (!how.out_file.empty())
            ::dup2(::open(how.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
        ::dup2(err_pipe[1], STDERR_FILENO);
        // If the child kept err_pipe[0], the pipe would still have a reader after a test closed
        // its own end, and the program would get no SIGPIPE.
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            ::close(fd);
        exec_cli(arguments, how);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    out = out_pipe[0];
    err = err_pipe[0];
}

int spawned::finish() {
    for (pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}}; fds[0].fd >= 0 || fds[1].fd >= 0;) {
        ::poll(fds, 2, -1);
        for (pollfd& fd : fds) {
            char buffer[4096];
            if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fd.fd);
                fd.fd = -1;
            } else {
                (fd.fd == out ? out_text : err_text).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    // Reaped only after the reading: a child that has filled a pipe blocks until someone empties
    // it.
    int status = 0;
    ::waitpid(pid, &status, 0);
    signalled = WIFSIGNALED(status);
    // SIGPIPE is 13, so death by it returns 141; `signalled` tells that from an exit with 141.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

result run_cli(const std::vector<std::string>& arguments, const start_as& how) {
    spawned cli(arguments, how);
    const int status = cli.finish();
    return {status, cli.out_text, cli.err_text, cli.signalled};
}

// Looks again every 10 ms with no time limit, so the parent must be a process that will have a
// child.
pid_t child_of(pid_t parent) {
    for (;;) {
        std::ifstream children("/proc/" + std::to_string(parent) + "/task/" +
                               std::to_string(parent) + "/children");
        pid_t child = 0;
        if (children >> child)
            return child;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

#include "own_disk.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

power_cut_disk::power_cut_disk(const std::vector<std::string>& options) {
    if (::geteuid() != 0 || !std::filesystem::exists("/dev/fuse"))
        return;
    std::filesystem::create_directory(mount_point);
    // The file system's end of the socket on which it tells of a held write; only it inherits it.
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    hold_socket_ = ends[0];
    const std::string hold_fd = "--hold-fd=" + std::to_string(ends[1]);
    daemon = ::fork();
    if (daemon == 0) {
        ::fcntl(ends[1], F_SETFD, 0);
        std::vector<const char*> argv{POWER_CUT_FS, mount_point.c_str(), hold_fd.c_str()};
        for (const std::string& option : options)
            argv.push_back(option.c_str());
        argv.push_back(nullptr);
        ::execv(POWER_CUT_FS, const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(ends[1]);
    constexpr long fuse_magic = 0x65735546;
    // However long a busy machine takes, until it is mounted or the file system has given up.
    while (!mounted) {
        struct statfs st {};
        mounted = ::statfs(mount_point.c_str(), &st) == 0 && st.f_type == fuse_magic;
        if (!mounted && ::waitpid(daemon, nullptr, WNOHANG) == daemon) {
            daemon = -1;
            break;
        }
        if (!mounted)
            ::usleep(10'000);
    }
}

power_cut_disk::~power_cut_disk() {
    // A write still held goes on, so that the unmount finds nothing waiting.
    if (hold_socket_ >= 0)
        ::close(hold_socket_);
    if (mounted)
        run("umount -l " + mount_point.string());
    if (daemon > 0) {
        ::kill(daemon, SIGTERM);
        ::waitpid(daemon, nullptr, 0);
    }
}

void power_cut_disk::tell(const std::string& command) const {
    std::ofstream(mount_point / ".power") << command << std::flush;
}

bool power_cut_disk::write_held() const {
    if (held_ || hold_socket_ < 0)
        return held_;
    pollfd told{hold_socket_, POLLIN, 0};
    char byte = 0;
    if (::poll(&told, 1, 0) == 1 && ::read(hold_socket_, &byte, 1) == 1)
        held_ = true;
    return held_;
}

void power_cut_disk::release_write() const {
    const char byte = 'r';
    if (hold_socket_ >= 0 && !released_.exchange(true))
        while (::write(hold_socket_, &byte, 1) < 0 && errno == EINTR) {
        }
}

#include "own_disk.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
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
    daemon = ::fork();
    if (daemon == 0) {
        std::vector<const char*> argv{POWER_CUT_FS, mount_point.c_str()};
        for (const std::string& option : options)
            argv.push_back(option.c_str());
        argv.push_back(nullptr);
        ::execv(POWER_CUT_FS, const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    constexpr long fuse_magic = 0x65735546;
    for (int tries = 0; tries < 200 && !mounted; ++tries) {
        struct statfs st {};
        mounted = ::statfs(mount_point.c_str(), &st) == 0 && st.f_type == fuse_magic;
        if (!mounted)
            ::usleep(10'000);
    }
}

power_cut_disk::~power_cut_disk() {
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

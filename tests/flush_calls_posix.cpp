// The test program's own fdatasync and fsync come before the C library's, so every call the
// generator makes reaches them; each passes the call on and notes what it flushed.
#include "flush_calls.h"

#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

flush_calls* watching = nullptr;

void note(int fd, const std::string& mark = "") {
    if (!watching)
        return;
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    watching->flushed.push_back(
        (error ? std::filesystem::path("<fd " + std::to_string(fd) + ">") : path).string() + mark);
}

template <typename Function>
Function* next_definition(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fdatasync(int fd) {
    static auto* const real = next_definition<int(int)>("fdatasync");
    const int result = real(fd);
    if (result == 0)
        note(fd);
    return result;
}

extern "C" int fsync(int fd) {
    static auto* const real = next_definition<int(int)>("fsync");
    const int result = real(fd);
    if (result == 0)
        note(fd);
    return result;
}

// Noted as the folder it was called on, and what it flushed: the whole file system.
extern "C" int syncfs(int fd) {
    static auto* const real = next_definition<int(int)>("syncfs");
    const int result = real(fd);
    if (result == 0)
        note(fd, " (file system)");
    return result;
}

flush_calls::flush_calls() {
    watching = this;
}

flush_calls::~flush_calls() {
    watching = nullptr;
}

std::filesystem::path platform_name(const std::filesystem::path& path) {
    return std::filesystem::canonical(path);
}

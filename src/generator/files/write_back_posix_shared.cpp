// What the POSIX back ends share: held descriptors and how many may be held, and a folder's new
// entries flushed with fsync of the folder.
#include "write_back_posix_shared.h"

#include "file_error.h"
#include "write_back.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

held_descriptor::held_descriptor(int original, const std::string& path)
    : fd(::fcntl(original, F_DUPFD_CLOEXEC, 0)) {
    if (fd < 0)
        fail("write", path, errno);
}

held_descriptor::~held_descriptor() {
    ::close(fd);
}

void flush_folder(const held_folder& folder, const std::string& sub) {
    const std::string path = sub.empty() ? folder.path : path_in(folder, sub);
    int fd;
    do
        fd = ::openat(static_cast<int>(folder.handle), sub.empty() ? "." : sub.c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    // A drop box (write and search permission, no read) cannot be opened to be flushed. Its new
    // entries are then only as safe as the files' own flushes make them, which on journalling
    // file systems commit the entries with them; refusing a batch that wrote every file whole
    // would be a false failure.
    if (fd < 0 && errno == EACCES)
        return;
    if (fd < 0)
        fail("finish writing to", path, errno);
    int result;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    // Some file systems cannot flush a folder at all; its files are flushed already.
    if (result != 0 && error != EINVAL)
        fail("finish writing to", path, error);
}

std::size_t files_to_hold(const held_folder& folder, std::size_t at_most) {
    // Counted by taking them: the soft limit alone says nothing of how many the program already
    // has open (a window holds dozens), and this costs a few hundred calls per batch.
    constexpr std::size_t margin = 16;
    std::vector<int> taken;
    while (taken.size() < at_most + margin) {
        const int fd = ::fcntl(static_cast<int>(folder.handle), F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            break;
        taken.push_back(fd);
    }
    for (int fd : taken)
        ::close(fd);
    return taken.size() > margin ? taken.size() - margin : 1;
}

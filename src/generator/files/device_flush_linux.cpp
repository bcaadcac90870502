// Linux: sync_file_range steers write-back piece by piece, fdatasync flushes a file, and
// posix_fadvise drops what the page cache keeps of it.
#include "device_flush.h"
#include "file_error.h"
#include "posix_calls.h"
#include "test_seam.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// Some file systems have no write-back to steer; the file's flush still covers it.
bool unsupported(int error) {
    return error == ESPIPE || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

void steer(native_file held, const std::string& path, std::int64_t offset, std::int64_t length,
           unsigned flags) {
    const int fd = static_cast<int>(held);
    if (retried([&] { return ::sync_file_range(fd, offset, length, flags); }) != 0 &&
        !unsupported(errno))
        fail_device("write", path, errno);
}

// ext2, ext3 and ext4 share one magic number, and ext4 may run without a journal: the kernel
// tells which in sysfs, under the name of the file system's device.
bool ext4_with_journal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    const std::string device = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" +
                               std::to_string(minor(st.st_dev));
    char target[4096];
    const ssize_t length = ::readlink(device.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return false;
    const std::string name(target, static_cast<std::size_t>(length));
    std::ifstream task("/sys/fs/ext4/" + name.substr(name.rfind('/') + 1) + "/journal_task");
    std::string journal;
    return task >> journal && journal != "<none>";
}

} // namespace

bool write_back_by_piece() {
    return true;
}

void start_write_back(native_file held, const std::string& path, std::int64_t offset,
                      std::int64_t length) {
    steer(held, path, offset, length, SYNC_FILE_RANGE_WRITE);
}

void wait_write_back(native_file held, const std::string& path, std::int64_t offset,
                     std::int64_t length) {
    steer(held, path, offset, length,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

void flush_file(native_file held, const std::string& path) {
    if (retried([&] { return ::fdatasync(static_cast<int>(held)); }) != 0)
        fail_device("write", path, errno);
}

void leave_cache(native_file held) {
    ::posix_fadvise(static_cast<int>(held), 0, 0, POSIX_FADV_DONTNEED);
}

// A journal that has failed refuses the next change, and an unnamed file, which nothing can see
// and which is gone once closed, is one. Any other refusal, as of a file system without room for
// another inode, says nothing of the journal.
void confirm_flushes(const held_folder& folder) {
    constexpr long ext4 = 0xEF53;
    const int fd = static_cast<int>(folder.handle);
    struct statfs st {};
    if (::fstatfs(fd, &st) != 0 || st.f_type != ext4)
        return;
    const int unnamed =
        retried([&] { return ::openat(fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); });
    if (unnamed >= 0)
        ::close(unnamed);
    else if (errno == EROFS || errno == EIO)
        fail_device("finish writing to", folder.path, errno);
}

bool journals_new_files(const held_folder& folder) {
    constexpr long ext4 = 0xEF53, xfs = 0x58465342, btrfs = 0x9123683E;
    const int fd = static_cast<int>(folder.handle);
    struct statfs st {};
    if (::fstatfs(fd, &st) != 0)
        return false;
    return st.f_type == xfs || st.f_type == btrfs || (st.f_type == ext4 && ext4_with_journal(fd));
}

// syncfs writes what the file system holds of every program, so it waits for others' writes too;
// it serves where the alternative is one flush of the device's cache per empty file.
// Only where the file system's own flush is known to write what it holds: a FUSE file system
// that has none lets the kernel answer it with success.
bool can_flush_file_system(const held_folder& folder) {
    constexpr long ext4 = 0xEF53, fat = 0x4d44, exfat = 0x2011BAB0;
    struct statfs st {};
    return folder.flushable && ::fstatfs(static_cast<int>(folder.handle), &st) == 0 &&
           (st.f_type == ext4 || st.f_type == fat || st.f_type == exfat);
}

std::optional<std::uint64_t> unwritten_bytes() {
    if (!others_unwritten_heeded)
        return 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string field;
    std::uint64_t kib = 0, total = 0;
    int found = 0;
    while (found < 2 && meminfo >> field >> kib) {
        if (field == "Dirty:" || field == "Writeback:") {
            total += kib;
            ++found;
        }
        meminfo.ignore(64, '\n');
    }
    if (found < 2)
        return std::nullopt;
    return total << 10;
}

void flush_file_system(const held_folder& folder) {
    if (retried([&] { return ::syncfs(static_cast<int>(folder.handle)); }) != 0)
        fail_device("finish writing to", folder.path, errno);
}

// The soft limit less what /proc lists as open: a read or two of a folder, where taking them
// costs two calls for each of the thousands a group of small files may hold.
std::size_t free_handles(int any, std::size_t wanted) {
    rlimit limit{};
    DIR* open = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                    ? ::opendir("/proc/self/fd")
                    : nullptr;
    if (!open)
        return taken_handles(any, wanted);
    std::size_t listed = 0;
    while (const dirent* entry = ::readdir(open))
        listed += entry->d_name[0] != '.';
    ::closedir(open);
    // The listing's own descriptor is among them, and is free again.
    const std::size_t in_use = listed > 0 ? listed - 1 : 0;
    const auto soft = static_cast<std::size_t>(limit.rlim_cur);
    return std::min(wanted, soft > in_use ? soft - in_use : 0);
}

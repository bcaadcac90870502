// POSIX: folders held open, openat(O_EXCL) in them, the zeros written around the page cache where
// the file system takes that (O_DIRECT) and gathered into it where not, close, unlinkat.
#include "file_error.h"
#include "new_file.h"
#include "posix_calls.h"
#include "test_seam.h"

#include <algorithm>
#include <array>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>

namespace {

// Written around the cache, pieces of 4 MiB reach the device's speed: several writes on their way
// at once gain nothing either (see bench/piece_sweep).
constexpr std::int64_t piece_size = largest_piece;
// Through the cache, a piece is gathered from the first 64 KiB of the buffer over and over, which
// stay in the CPU's cache while the kernel copies them.
constexpr std::size_t gather_size = 64 * 1024;
constexpr std::size_t gathered = piece_size / gather_size;

#ifdef O_DIRECT
constexpr int direct_flag = O_DIRECT;
#else
constexpr int direct_flag = 0;
#endif

constexpr std::size_t huge_page = 2 << 20;

// Pages of piece_size, on a boundary of huge pages, with the mapping's start kept just before
// them to unmap it by. Null when there is no memory for it.
char* huge_pages() {
    const std::size_t mapped_size = piece_size + 2 * huge_page;
    void* mapped =
        ::mmap(nullptr, mapped_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start =
        (reinterpret_cast<std::uintptr_t>(mapped) + 2 * huge_page - 1) & ~(huge_page - 1);
    char* pages = reinterpret_cast<char*>(start);
    reinterpret_cast<void**>(pages)[-1] = mapped;
#ifdef MADV_HUGEPAGE
    ::madvise(pages, piece_size, MADV_HUGEPAGE);
#endif
    return pages;
}

// The one buffer of zeros of the process, made on first use. A buffer left untouched would map
// the kernel's shared zero page 1,024 times over, which the device reads more slowly, so its
// pages are written with zeros.
const char* zero_buffer() {
    static const char* const buffer = [] {
        char* zeros = huge_pages();
        if (zeros)
            std::fill_n(zeros, piece_size, '\0');
        return zeros;
    }();
    return buffer;
}

// Only a descriptor to find the folder by, which needs no right to read it: a drop box, which
// may be written and searched but not read, is a folder like any other.
#if defined(O_PATH)
constexpr int find_only = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int find_only = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int find_only = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
// What fsync of a folder needs.
constexpr int flushable_folder = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int fd_of(const held_folder& folder) {
    return static_cast<int>(folder.handle);
}

// Asked for once the file is open and has data to take: a file system that cannot be written
// around its cache, as tmpfs before Linux 6.6 and ramfs, refuses the flag here and the file is
// written through it. Asked for at the open, the refusal would come after the file was made,
// with no descriptor to write it through.
void choose_way(new_file& file) {
    file.way_known = true;
    if (!around_cache_allowed)
        return;
    const int fd = static_cast<int>(file.handle);
    // The file was opened write-only, and F_SETFL sets only the flags of the open file.
    file.around_cache = direct_flag != 0 && ::fcntl(fd, F_SETFL, O_WRONLY | direct_flag) == 0;
#ifdef F_NOCACHE
    // macOS has no O_DIRECT; this keeps the data out of its cache. Where the file system does not
    // take it, the data simply goes through the cache.
    ::fcntl(fd, F_NOCACHE, 1);
#endif
}

// Writes at most one piece, from the buffer as it is or gathered from its start; returns what
// write(2) returns.
ssize_t write_piece(int fd, const char* zeros, std::int64_t length, bool direct) {
    if (direct)
        return ::write(fd, zeros, static_cast<std::size_t>(length));
    std::array<iovec, gathered> pieces;
    std::size_t count = 0;
    for (; length > 0; ++count) {
        const auto len = static_cast<std::size_t>(
            std::min<std::int64_t>(length, static_cast<std::int64_t>(gather_size)));
        pieces[count] = {const_cast<char*>(zeros), len};
        length -= static_cast<std::int64_t>(len);
    }
    return ::writev(fd, pieces.data(), static_cast<int>(count));
}

[[noreturn]] void refuse_write(const std::string& path, int error, std::int64_t written) {
    using reason = write_refused::reason;
    const reason why = error == EFBIG || error == EDQUOT ? reason::limit
                       : error == ENOSPC                 ? reason::no_space
                       : error == EIO                    ? reason::io
                                                         : reason::other;
    throw write_refused(why, failure_text("write", path, std::generic_category().message(error)),
                        written);
}

// The folder as given, which may be as long as the system takes a path; an empty text is the
// root, as "/<name>" is.
const char* folder_path(const std::string& folder) {
    return folder.empty() ? "/" : folder.c_str();
}

} // namespace

held_folder open_folder(const std::string& folder, const std::string& first_file) {
    refuse_nul(first_file);
    const int fd = open_at(AT_FDCWD, folder_path(folder), find_only);
    if (fd < 0 && errno == ENOENT)
        fail_no_folder(first_file, folder);
    if (fd < 0)
        fail("create", first_file, errno);
    return {fd, folder};
}

void close_folder(const held_folder& folder) {
    ::close(fd_of(folder));
}

file_identity identity_of(const held_folder& folder) {
    struct stat held {};
    if (::fstat(fd_of(folder), &held) != 0)
        return {};
    return {static_cast<std::uint64_t>(held.st_dev), static_cast<std::uint64_t>(held.st_ino)};
}

folder_at_path where_path_leads(const held_folder& folder, const file_identity& was) {
    struct stat now {};
    if (::stat(folder_path(folder.path), &now) != 0)
        return errno == ENOENT || errno == ENOTDIR
                   ? folder_at_path{folder_at_path::elsewhere}
                   : folder_at_path{folder_at_path::unreachable,
                                    std::generic_category().message(errno)};
    const file_identity found{static_cast<std::uint64_t>(now.st_dev),
                              static_cast<std::uint64_t>(now.st_ino)};
    return {found == was ? folder_at_path::held : folder_at_path::elsewhere};
}

entry_place place_of(const std::string& name) {
    // "<folder>//<name>" names the same file as "<folder>/<name>", and a name that starts with a
    // slash must not leave the folder for the root.
    const auto start = std::min(name.find_first_not_of('/'), name.size());
    const auto slash = name.rfind('/');
    if (slash == std::string::npos || slash < start)
        return {"", name.substr(start)};
    return {name.substr(start, slash - start), name.substr(slash + 1)};
}

held_folder folder_named(const held_folder& batch, const std::string& folder_part) {
    return {-1, folder_part.empty() ? batch.path : path_in(batch, folder_part)};
}

held_folder open_entry_folder(const held_folder& batch, const std::string& folder_part,
                              const std::string& file) {
    const char* part = folder_part.empty() ? "." : folder_part.c_str();
    int fd = open_at(fd_of(batch), part, flushable_folder);
    const bool flushable = fd >= 0;
    if (fd < 0 && errno == EACCES)
        fd = open_at(fd_of(batch), part, find_only);
    const int error = errno;
    const std::string path = folder_named(batch, folder_part).path;
    if (fd < 0 && error == ENOENT)
        fail_no_folder(file, path);
    if (fd < 0)
        fail("create", file, error);
    return {fd, path, flushable};
}

new_file create_new_file(const held_folder& folder, const std::string& entry,
                         const std::string& path) {
    refuse_nul(path);
    const int fd = open_at(fd_of(folder), entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
    if (fd < 0)
        fail("create", path, errno);
    return {fd, false, false};
}

void write_through_cache(new_file& file) {
    if (file.way_known)
        return;
    file.way_known = true;
    file.around_cache = false;
}

namespace {

// Writes length bytes at offset with write_some(done, left, around_cache), which returns what
// write(2) returns, looping over short writes and interruptions.
template <typename Write>
void write_all(new_file& file, const std::string& path, std::int64_t offset, std::int64_t length,
               const Write& write_some) {
    const int fd = static_cast<int>(file.handle);
    if (!file.way_known)
        choose_way(file);
    const std::int64_t start = offset;
    for (const std::int64_t end = offset + length; offset < end;) {
        const ssize_t written =
            retried([&] { return write_some(offset - start, end - offset, file.around_cache); });
        if (written < 0 && errno == EINVAL && file.around_cache) {
            // Some file systems take O_DIRECT at open and refuse it at the first write, as every
            // one does for a length it cannot align: the rest goes through the cache.
            if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~direct_flag) != 0)
                fail("write", path, errno);
            file.around_cache = false;
            continue;
        }
        if (written < 0)
            refuse_write(path, errno, offset - start);
        // A write that makes no progress means the device has no room left.
        if (written == 0)
            refuse_write(path, ENOSPC, offset - start);
        offset += written;
    }
}

} // namespace

void write_zeros(new_file& file, const std::string& path, std::int64_t offset,
                 std::int64_t length) {
    const char* zeros = zero_buffer();
    if (!zeros)
        fail("write", path, ENOMEM);
    const int fd = static_cast<int>(file.handle);
    write_all(file, path, offset, length, [&](std::int64_t, std::int64_t left, bool direct) {
        return write_piece(fd, zeros, left, direct);
    });
}

void write_bytes(new_file& file, const std::string& path, std::int64_t offset, const char* bytes,
                 std::int64_t length) {
    const int fd = static_cast<int>(file.handle);
    write_all(file, path, offset, length, [&](std::int64_t done, std::int64_t left, bool) {
        return ::write(fd, bytes + done, static_cast<std::size_t>(left));
    });
}

char* new_piece_buffer() {
    return huge_pages();
}

void free_piece_buffer(char* buffer) {
    if (buffer)
        ::munmap(reinterpret_cast<void**>(buffer)[-1], piece_size + 2 * huge_page);
}

std::optional<volume_room> room_of(native_file file) {
    struct statvfs st {};
    if (::fstatvfs(static_cast<int>(file), &st) != 0)
        return std::nullopt;
    return volume_room{static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize,
                       static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize};
}

void close_file(native_file file, const std::string& path) {
    // Linux releases the descriptor even when close reports EINTR, so only other errors count.
    if (::close(static_cast<int>(file)) != 0 && errno != EINTR)
        fail_device("close", path, errno);
}

void abandon_file(native_file file) {
    ::close(static_cast<int>(file));
}

// The held folder is the one the file was made in, and its entry is the file's name there.
void remove_new_file(const held_folder& folder, const std::string& entry, const std::string& path,
                     const new_file&) {
    if (::unlinkat(fd_of(folder), entry.c_str(), 0) != 0)
        fail("remove", path, errno);
}

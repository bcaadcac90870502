// Writing around the page cache on real Linux file systems: ext4 takes it and leaves nothing of
// the files in memory; tmpfs and ramfs, which are memory, get exact files either way.
#include "child_process.h"
#include "device_flush.h"
#include "expect_throw.h"
#include "generator.h"
#include "new_file.h"
#include "temp_folder.h"
#include "test_seam.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <optional>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t megabyte = 1'048'576;

bool on_file_system(const fs::path& folder, long type) {
    struct statfs st {};
    return ::statfs(folder.c_str(), &st) == 0 && st.f_type == type;
}

// How many bytes of the file the page cache holds.
std::uintmax_t resident_bytes(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const auto size = static_cast<std::size_t>(fs::file_size(file));
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        throw std::runtime_error("cannot map " + file.string());
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> pages((size + page - 1) / page);
    ::mincore(mapped, size, pages.data());
    ::munmap(mapped, size);
    std::uintmax_t resident = 0;
    for (unsigned char in_memory : pages)
        resident += (in_memory & 1) ? page : 0;
    return resident;
}

// A file system of the test's own, mounted for it and gone with it; needs root.
struct own_mount {
    temp_folder root;
    bool mounted = false;
    explicit own_mount(const std::string& type) {
        if (::geteuid() == 0)
            mounted = std::system(("mount -t " + type + " -o size=64m quelbrant-test " +
                                   root.path.string() + " >/dev/null 2>&1")
                                      .c_str()) == 0;
    }
    ~own_mount() {
        if (mounted)
            std::system(("umount " + root.path.string()).c_str());
    }
};

// What cachestat(2) (Linux 6.5 and later) tells of a file's pages, as <linux/mman.h> declares it
// there; older headers lack it.
struct cache_state {
    std::uint64_t cached, dirty, writeback, evicted, recently_evicted;
};

// How many bytes of the open file wait in memory for the device, or nothing where the kernel
// cannot tell.
std::optional<std::uintmax_t> waiting_bytes(int fd) {
    constexpr long cachestat = 451;
    struct {
        std::uint64_t offset, length;
    } whole{0, 0};
    cache_state state{};
    if (::syscall(cachestat, fd, &whole, &state, 0) != 0)
        return std::nullopt;
    return (state.dirty + state.writeback) * static_cast<std::uintmax_t>(::sysconf(_SC_PAGESIZE));
}

void expect_exact(const fs::path& folder, std::uintmax_t size, const std::set<std::string>& names) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        found.insert(entry.path().filename().string());
    EXPECT_EQ(found, names);
    for (const auto& name : names) {
        EXPECT_EQ(fs::file_size(folder / name), size) << name;
        EXPECT_TRUE(is_dense_zeros(folder / name)) << name;
    }
}

TEST(page_cache, ext4_takes_the_files_around_it_and_keeps_none_of_them) {
    temp_folder out;
    if (!on_file_system(out.path, EXT4_SUPER_MAGIC))
        GTEST_SKIP() << "the temporary folder is not on ext4";
    generate_files(3, out.str(), "", 8, 8, "bin");
    for (const char* name : {"1.bin", "2.bin", "3.bin"})
        EXPECT_EQ(resident_bytes(out.path / name), 0u) << name;
    expect_exact(out.path, 8 * megabyte, {"1.bin", "2.bin", "3.bin"});
}

// Random content of a size off the grid of pieces and sectors: the pieces on the grid go around the
// cache, and the tail through it, which leaves it once the device holds it.
TEST(page_cache, ext4_takes_random_content_of_odd_sizes_and_keeps_none_of_it) {
    temp_folder out;
    if (!on_file_system(out.path, EXT4_SUPER_MAGIC))
        GTEST_SKIP() << "the temporary folder is not on ext4";
    constexpr std::int64_t size = 8 * megabyte + 12'345;
    generate_batch({3, out.str(), "", size, size, 1, "bin", 5, 1, content_kind::random});
    for (const char* name : {"1.bin", "2.bin", "3.bin"}) {
        EXPECT_EQ(resident_bytes(out.path / name), 0u) << name;
        EXPECT_EQ(fs::file_size(out.path / name), static_cast<std::uintmax_t>(size)) << name;
    }
}

// Files of a few KiB go through the cache, to the device with one flush of the file system, and
// leave it then.
TEST(page_cache, ext4_keeps_none_of_small_files_written_through_it) {
    temp_folder out;
    if (!on_file_system(out.path, EXT4_SUPER_MAGIC))
        GTEST_SKIP() << "the temporary folder is not on ext4";
    // Flushed each on its own while others hold much unwritten, which a test cannot rule out.
    for (const bool heeded : {false, true}) {
        SCOPED_TRACE(heeded ? "others' unwritten data heeded" : "others' unwritten data ignored");
        const fs::path folder = out.path / (heeded ? "heeded" : "ignored");
        fs::create_directory(folder);
        others_unwritten_heeded = heeded;
        generate_batch(
            {200, folder.string(), "", 4096, 12288, 4096, "bin", 5, 1, content_kind::random});
        others_unwritten_heeded = true;
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(resident_bytes(entry.path()), 0u) << entry.path();
    }
}

TEST(page_cache, tmpfs_gets_exact_files_whether_it_takes_direct_writes_or_not) {
    // Linux takes O_DIRECT on tmpfs from 6.6 on and refuses it before then.
    own_mount tmpfs("tmpfs");
    const fs::path folder = tmpfs.mounted ? tmpfs.root.path : fs::path("/dev/shm");
    if (!on_file_system(folder, TMPFS_MAGIC))
        GTEST_SKIP() << "no tmpfs of the test's own, and /dev/shm is not one";
    const temp_folder out(folder);
    generate_files(3, out.str(), "", 2, 2, "bin");
    expect_exact(out.path, 2 * megabyte, {"1.bin", "2.bin", "3.bin"});
}

TEST(page_cache, ramfs_refuses_direct_writes_and_gets_its_files_through_the_cache) {
    own_mount ramfs("ramfs");
    if (!ramfs.mounted)
        GTEST_SKIP() << "needs root, to mount a ramfs";
    const fs::path out = ramfs.root.path;
    generate_files(3, out.string(), "", 2, 2, "bin");
    expect_exact(out, 2 * megabyte, {"1.bin", "2.bin", "3.bin"});

    // An entry that was there before is never touched.
    std::ofstream(out / "x2.bin") << "keep me";
    EXPECT_THROW_MSG(generate_files(3, out.string(), "x", 1, 1, "bin"), generate_error,
                     "Cannot create '" + out.string() + "/x2.bin': File exists");
    std::ifstream kept(out / "x2.bin");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    EXPECT_EQ(fs::file_size(out / "x1.bin"), megabyte);
    EXPECT_FALSE(fs::exists(out / "x3.bin"));
}

// Files made under a umask of 0777 have no rights at all, and only the descriptor that made one
// may write it: ramfs refuses to be written around its cache, and the file is written through it
// by that same descriptor.
TEST(page_cache, ramfs_under_a_umask_that_leaves_no_rights_gets_its_files) {
    own_mount ramfs("ramfs");
    const passwd* nobody = ::getpwnam("nobody");
    if (!ramfs.mounted || !nobody)
        GTEST_SKIP() << "needs root, to mount a ramfs, and a user nobody";
    const fs::path out = ramfs.root.path;
    fs::permissions(out, fs::perms(0777));
    const std::string what = in_child([&] {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            throw std::runtime_error("cannot become nobody");
        ::umask(0777);
        generate_files(2, out.string(), "", 1, 1, "bin");
    });
    EXPECT_EQ(what, "");
    expect_exact(out, megabyte, {"1.bin", "2.bin"});
}

// ext4 with data=journal keeps O_DIRECT on the descriptor and takes every write, but puts the data
// through its cache: steered piece by piece, write-back still holds the batch to its 64 MiB, and
// what the cache keeps of a file is dropped after its flush.
TEST(page_cache, ext4_with_journalled_data_holds_the_bound_and_keeps_nothing) {
    temp_folder root;
    const fs::path image = root.path / "image", mount_point = root.path / "mnt";
    fs::create_directory(mount_point);
    const auto run = [](const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    };
    if (::geteuid() != 0 || fs::space(root.path).available < 2 * 1024 * megabyte)
        GTEST_SKIP() << "needs root and 2 GiB free, to mount an ext4 image of 640 MiB";
    if (!waiting_bytes(STDIN_FILENO) && errno == ENOSYS)
        GTEST_SKIP() << "this kernel has no cachestat to count a file's dirty pages";
    if (!write_back_by_piece())
        GTEST_SKIP() << "this file layer cannot steer write-back piece by piece";
    std::ofstream(image).close();
    fs::resize_file(image, 640 * megabyte);
    if (!run("mkfs.ext4 -q -F " + image.string()) ||
        !run("mount -o loop,data=journal " + image.string() + " " + mount_point.string()))
        GTEST_SKIP() << "cannot make and mount an ext4 image with data=journal";
    const struct unmount {
        std::function<void()> at_end;
        ~unmount() { at_end(); }
    } unmounted{[&] {
        run("umount " + mount_point.string());
    }};
    const fs::path file = mount_point / "1.bin";
    int fd = -1;
    std::uintmax_t most_waiting = 0;
    // Unsteered, most of a file waits in memory at once: of 1 GiB, 905 MiB.
    generate_files(1, mount_point.string(), "", 256, 256, "bin", [&](const batch_progress& p) {
        if (fd < 0 && p.file_bytes_written > 0)
            fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            most_waiting = std::max(most_waiting, waiting_bytes(fd).value_or(0));
        return true;
    });
    ::close(fd);
    EXPECT_LE(most_waiting, 80 * megabyte);
    EXPECT_LE(resident_bytes(file), megabyte);
    EXPECT_EQ(fs::file_size(file), 256 * megabyte);
}

} // namespace

// Writing around the page cache on real Linux file systems: ext4 takes it and leaves nothing of
// the files in memory; tmpfs and ramfs, which are memory, get exact files either way, and a
// refusal at open leaves no stray file behind.
#include "expect_throw.h"
#include "generator.h"
#include "temp_folder.h"
#include "new_file.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

TEST(page_cache, tmpfs_gets_exact_files_whether_it_takes_direct_writes_or_not) {
    // Linux takes O_DIRECT on tmpfs from 6.6 on and refuses it at open before then.
    own_mount tmpfs("tmpfs");
    const fs::path folder = tmpfs.mounted ? tmpfs.root.path : fs::path("/dev/shm");
    if (!on_file_system(folder, TMPFS_MAGIC))
        GTEST_SKIP() << "no tmpfs of the test's own, and /dev/shm is not one";
    const fs::path out = folder / "quelbrant-page-cache-test";
    fs::create_directory(out);
    generate_files(3, out.string(), "", 2, 2, "bin");
    expect_exact(out, 2 * megabyte, {"1.bin", "2.bin", "3.bin"});
    fs::remove_all(out);
}

TEST(page_cache, ramfs_refuses_direct_writes_at_open_and_gets_its_files_through_the_cache) {
    own_mount ramfs("ramfs");
    if (!ramfs.mounted)
        GTEST_SKIP() << "needs root, to mount a ramfs";
    const fs::path out = ramfs.root.path;
    generate_files(3, out.string(), "", 2, 2, "bin");
    expect_exact(out, 2 * megabyte, {"1.bin", "2.bin", "3.bin"});

    // The refusal comes after creation; an entry that was there before is still never touched.
    std::ofstream(out / "x2.bin") << "keep me";
    EXPECT_THROW_MSG(generate_files(3, out.string(), "x", 1, 1, "bin"), generate_error,
                     "Cannot create '" + out.string() + "/x2.bin': File exists");
    std::ifstream kept(out / "x2.bin");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    EXPECT_EQ(fs::file_size(out / "x1.bin"), megabyte);
    EXPECT_FALSE(fs::exists(out / "x3.bin"));
}

} // namespace

// Real file-system faults: a full disk, a folder that is a file, a name too long, a link in the
// way. Each fails with the system's own words, keeps what came before, and is never a success.
#include "child_process.h"
#include "expect_throw.h"
#include "file_error.h"
#include "flush_calls.h"
#include "generate_action.h"
#include "generator.h"
#include "new_file.h"
#include "temp_folder.h"
#include "test_seam.h"

#include <csignal>
#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <fstream>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t megabyte = 1'048'576;

// Runs body in a child process whose files may not grow beyond limit bytes, as on a full disk,
// and returns the message of what it threw ("" when it threw nothing).
std::string in_child_limited_to(rlim_t limit, const std::function<void()>& body) {
    return in_child([&] {
        const rlimit size_limit{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size_limit);
        // Without this the kernel kills the writer instead of failing the write.
        std::signal(SIGXFSZ, SIG_IGN);
        body();
    });
}

TEST(faults, full_disk_stops_at_the_file_that_does_not_fit) {
    // Files of 2 or 3 MiB where only 2.5 MiB fit: the first 3 MiB file is the one that fails.
    temp_folder out;
    const std::string what = in_child_limited_to(
        5 * megabyte / 2, [&] { generate_files(60, out.str(), "", 2, 3, "bin"); });

    std::int64_t failed = 0;
    for (std::int64_t number = 1; number <= 60; ++number)
        if (fs::file_size(out.path / (std::to_string(number) + ".bin")) != 2 * megabyte) {
            failed = number;
            break;
        }
    ASSERT_GT(failed, 0) << "every file had room: " << what;
    const fs::path failing = out.path / (std::to_string(failed) + ".bin");
    const std::string before =
        failed == 1   ? ""
        : failed == 2 ? "; the file before it is complete"
                      : "; the " + std::to_string(failed - 1) + " files before it are complete";
    EXPECT_EQ(what, "Cannot write '" + failing.string() +
                        "': File too large\n\nIt stays as far as it got, 2.5 MB of its 3 MB" +
                        before + ".");
    EXPECT_EQ(fs::file_size(failing), 5 * megabyte / 2) << "stays as far as it got";
    EXPECT_TRUE(is_dense_zeros(failing));
    EXPECT_EQ(out.names().size(), static_cast<std::size_t>(failed)) << "no later file is tried";
    for (std::int64_t number = 1; number < failed; ++number)
        EXPECT_TRUE(is_dense_zeros(out.path / (std::to_string(number) + ".bin")));
}

TEST(faults, full_disk_is_an_error_box_not_a_success) {
    temp_folder out;
    message shown;
    const std::string what = in_child_limited_to(megabyte / 2, [&] {
        shown = generate_action({"3", out.str(), "", "1", "1", "bin"});
        if (shown.kind != message_kind::error || shown.title != "Error")
            throw std::runtime_error("not an error: " + shown.title + ": " + shown.text);
        throw std::runtime_error(shown.text);
    });
    EXPECT_EQ(what,
              "Cannot write '" + out.str() +
                  "/1.bin': File too large\n\nIt stays as far as it got, 0.5 MB of its 1 MB.");
}

// A file system that is full refuses a write before it takes anything, which leaves every flush
// after it as trustworthy as before: the message names the file that did not fit and nothing else.
TEST(faults, a_full_file_system_names_only_the_file_that_did_not_fit) {
    temp_folder out;
    if (::geteuid() != 0 ||
        std::system(("mount -t tmpfs -o size=16m quelbrant-test " + out.str()).c_str()) != 0)
        GTEST_SKIP() << "needs root, to mount a small tmpfs";
    std::string what = "<no failure>";
    try {
        generate_files(10, out.str(), "", 3, 3, "bin");
    } catch (const generate_error& e) {
        what = e.what();
    }
    const auto names = out.names();
    std::system(("umount " + out.str()).c_str());
    EXPECT_EQ(names.size(), 6u) << "five files of 3 MiB fit, and part of the sixth";
    EXPECT_EQ(what, "Cannot write '" + out.str() +
                        "/6.bin': No space left on device\n\nIt stays as far as it got, 1 MB of "
                        "its 3 MB; the 5 files before it are complete.");
}

// Random content where a fault could put the wrong bytes into a file, which zeros would never
// show: a write that a size limit cuts short, a file system that fills mid-file, a stop mid-file,
// on the temporary folder's disk, tmpfs and ramfs. Every file left holds its own stream from its
// start; those before the fault are whole, the one it stopped at is as far as it got, and one that
// was stopped is gone.
struct random_fault_case {
    const char* name;
    const char* mount; // options of a file system of the test's own at the folder; "" for none
    std::int64_t size; // of each of four files, in bytes
    rlim_t limit;      // on the size of any file
    bool stop_in_third;
    std::int64_t complete;
};

const random_fault_case random_fault_cases[] = {
    {"cut_short_by_a_size_limit", "", 3 * megabyte + 5, 5 * megabyte / 2, false, 0},
    {"cut_short_at_an_odd_byte_on_tmpfs", "-t tmpfs -o size=64m", 3 * megabyte + 5,
     5 * megabyte / 2 + 1001, false, 0},
    {"tmpfs_full_mid_file", "-t tmpfs -o size=8m", 3 * megabyte + 7, RLIM_INFINITY, false, 2},
    {"stopped_mid_file_on_ramfs", "-t ramfs", 2 * megabyte + 3, RLIM_INFINITY, true, 2},
    {"stopped_mid_file", "", 2 * megabyte + 3, RLIM_INFINITY, true, 2},
};

TEST(faults, random_content_stays_in_place_through_every_fault) {
    constexpr std::uint64_t seed = 77;
    for (const random_fault_case& row : random_fault_cases) {
        SCOPED_TRACE(row.name);
        temp_folder out;
        const bool own = *row.mount != '\0';
        if (own &&
            (::geteuid() != 0 ||
             std::system(fmt::format("mount {} quelbrant-test {}", row.mount, out.str()).c_str()) !=
                 0))
            GTEST_SKIP() << "needs root, to mount a file system of the test's own";
        const std::string what = in_child_limited_to(row.limit, [&] {
            generate_batch(
                {4, out.str(), "", row.size, row.size, 1, "bin", seed, 1, content_kind::random},
                [&](const batch_progress& p) {
                    return !(row.stop_in_third && p.files_done == 2 && p.file_bytes_written > 0);
                });
        });
        EXPECT_NE(what, "") << "the fault ended the batch";
        const std::int64_t left = static_cast<std::int64_t>(out.names().size());
        EXPECT_EQ(left, row.complete + (row.stop_in_third ? 0 : 1)) << what;
        for (std::int64_t number = 1; number <= left; ++number) {
            const fs::path file = out.path / (std::to_string(number) + ".bin");
            EXPECT_TRUE(is_random_content(file, seed, number)) << file;
            const auto size = static_cast<std::int64_t>(fs::file_size(file));
            if (number <= row.complete) {
                EXPECT_EQ(size, row.size) << file;
            } else {
                EXPECT_TRUE(size < row.size && size > 0) << file << ": " << size;
            }
        }
        if (own)
            std::system(("umount " + out.str()).c_str());
    }
}

struct fault_case {
    const char* name;
    // Prepares the folder and returns the folder text and the pattern to use.
    std::pair<std::string, std::string> (*prepare)(const fs::path& out);
    const char* reason;
};

const fault_case fault_cases[] = {
    {"folder_is_a_file",
     [](const fs::path& out) {
         std::ofstream(out / "plain") << "keep me";
         return std::pair<std::string, std::string>((out / "plain").string(), "");
     },
     "Not a directory"},
    {"name_too_long",
     [](const fs::path& out) {
         return std::pair<std::string, std::string>(out.string(), std::string(300, 'n'));
     },
     "File name too long"},
    {"link_to_a_folder",
     [](const fs::path& out) {
         fs::create_directory(out / "elsewhere");
         fs::create_directory_symlink(out / "elsewhere", out / "1.txt");
         return std::pair<std::string, std::string>(out.string(), "");
     },
     "File exists"},
};

void PrintTo(const fault_case& row, std::ostream* os) {
    *os << row.name;
}

class fault : public testing::TestWithParam<fault_case> {};

TEST_P(fault, fails_with_the_reason_and_changes_nothing) {
    temp_folder out;
    const auto [folder, pattern] = GetParam().prepare(out.path);
    const auto names_before = out.names();
    const std::string first = folder + "/" + pattern + "1.txt";
    const std::string expected = "Cannot create '" + first + "': " + GetParam().reason;

    EXPECT_THROW_MSG(generate_files(3, folder, pattern, 1, 1, "txt"), generate_error, expected);
    const message shown = generate_action({"3", folder, pattern, "1", "1", "txt"});
    EXPECT_EQ(shown.kind, message_kind::error);
    EXPECT_EQ(shown.title, "Error");
    EXPECT_EQ(shown.text, expected);

    EXPECT_EQ(out.names(), names_before);
    if (fs::exists(out.path / "elsewhere")) {
        EXPECT_TRUE(fs::is_empty(out.path / "elsewhere")) << "nothing written through the link";
    }
    if (fs::exists(out.path / "plain")) {
        EXPECT_EQ(fs::file_size(out.path / "plain"), 7u);
    }
}

INSTANTIATE_TEST_SUITE_P(kinds, fault, testing::ValuesIn(fault_cases),
                         [](const auto& row) { return std::string(row.param.name); });

// Each file with data is held open until its flush; a group that outgrew what the process may
// open would fail a batch that the device could take whole.
TEST(faults, a_low_limit_of_open_files_still_gets_every_file_flushed) {
    for (const bool around_cache : {true, false}) {
        temp_folder out;
        const std::string what = in_child([&] {
            around_cache_allowed = around_cache;
            const rlimit files{64, 64};
            ::setrlimit(RLIMIT_NOFILE, &files);
            const flush_calls calls;
            generate_files(300, out.str(), "", 1, 1, "bin");
            // Each file once, and the folder after each group of them, with the folder that holds
            // it where no journal carries the folder's own entry.
            auto flushed = calls.under(out.path);
            std::erase(flushed, "..");
            const bool folder_last = !flushed.empty() && flushed.back() == ".";
            std::erase(flushed, ".");
            const std::set<std::string> distinct(flushed.begin(), flushed.end());
            if (!folder_last || flushed.size() != 300 || distinct.size() != 300)
                throw std::runtime_error(
                    fmt::format("flushed: {}", fmt::join(calls.under(out.path), " ")));
        });
        EXPECT_EQ(what, "") << (around_cache ? "around the cache" : "through the cache");
        EXPECT_EQ(out.names().size(), 300u);
    }
}

// Small files stay open until one flush of their file system; the descriptors the program holds
// already count against the limit as much as the batch's own.
TEST(faults, small_files_beside_many_open_descriptors_are_all_made) {
    temp_folder out;
    const std::string what = in_child([&] {
        const rlimit files{256, 256};
        ::setrlimit(RLIMIT_NOFILE, &files);
        for (int i = 0; i < 200; ++i)
            if (::dup(0) < 0)
                throw std::runtime_error("cannot hold the program's own descriptors");
        batch_request request;
        request.files_len = 1000;
        request.folder = out.str();
        request.min_size = request.max_size = request.size_unit = 4096;
        request.selected_ext = "bin";
        generate_batch(request);
    });
    EXPECT_EQ(what, "");
    EXPECT_EQ(out.names().size(), 1000u);
}

// What a batch says when, once three of its files are complete, another program renames target
// to away and makes a new, empty folder in its place.
std::string swapped_after_three(int count, const fs::path& folder, const std::string& pattern,
                                const fs::path& target, const fs::path& away) {
    bool swapped = false;
    try {
        generate_files(count, folder.string(), pattern, 1, 1, "bin", [&](const batch_progress& p) {
            if (p.files_done == 3 && !swapped) {
                fs::rename(target, away);
                fs::create_directory(target);
                swapped = true;
            }
            return true;
        });
    } catch (const generate_error& e) {
        return e.what();
    }
    return "<no failure>";
}

// Files of a megabyte, whole, in the folder.
std::size_t whole_files_in(const fs::path& folder) {
    std::size_t whole = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        whole += fs::file_size(entry.path()) == megabyte;
    return whole;
}

// Another program renames the folder away during the batch and makes a new one of the same
// name: every file still goes to the folder the batch began in, and the batch says where they
// are in place of a success.
TEST(faults, a_folder_replaced_during_the_batch_keeps_every_file_and_is_no_success) {
    temp_folder root;
    const fs::path folder = root.path / "g", moved = root.path / "g-moved";
    fs::create_directory(folder);
    const std::string what = swapped_after_three(30, folder, "", folder, moved);
    EXPECT_EQ(what, "'" + folder.string() +
                        "' is no longer the folder this batch wrote into: another program moved "
                        "it or put another in its place while the batch ran. All 30 files are "
                        "complete and safe, in the folder that was at that path when the batch "
                        "began.");
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(whole_files_in(moved), 30u);
}

// Another program renames a folder the pattern leads into, below the batch's folder or above it,
// and makes a new one of the same name: the files still go to the folder first written into, and
// the batch names that folder in place of a success.
struct moved_case {
    const char* name;
    std::string pattern, moved; // the folder renamed, relative to the batch's
};

const moved_case moved_cases[] = {
    {"sub_folder", "sub/{i}", "sub"},
    {"folder_reached_by_dots", "../../b/{i}", "../../b"},
};

void PrintTo(const moved_case& row, std::ostream* os) {
    *os << row.name;
}

class moved_mid_batch : public testing::TestWithParam<moved_case> {};

TEST_P(moved_mid_batch, is_named_and_keeps_every_file) {
    const moved_case& row = GetParam();
    temp_folder root;
    const fs::path folder = root.path / "a" / "g";
    fs::create_directories(folder / "sub");
    fs::create_directories(root.path / "b");
    const fs::path target = (folder / row.moved).lexically_normal();
    const fs::path away = target.parent_path() / (target.filename().string() + "-moved");
    const std::string what = swapped_after_three(20, folder, row.pattern, target, away);
    EXPECT_EQ(what, "'" + folder.string() + "/" + row.moved +
                        "' is no longer the folder this batch wrote into: another program moved "
                        "it or put another in its place while the batch ran. All 20 files are "
                        "complete and safe, in the folder that was at that path when the batch "
                        "began.");
    EXPECT_TRUE(fs::is_empty(target));
    EXPECT_EQ(whole_files_in(away), 20u);
}

INSTANTIATE_TEST_SUITE_P(folders, moved_mid_batch, testing::ValuesIn(moved_cases),
                         [](const auto& row) { return std::string(row.param.name); });

// The longest path Linux takes names the folder; each file is made relative to it, so that the
// file's own path may be longer still.
TEST(faults, a_folder_path_as_long_as_the_system_takes_is_taken_as_given) {
    temp_folder out;
    std::string folder = out.str();
    constexpr std::size_t longest = 4095;
    while (longest - folder.size() - 1 > 255) {
        folder += "/" + std::string(200, 'd');
        fs::create_directory(folder);
    }
    folder += "/" + std::string(longest - folder.size() - 1, 'e');
    fs::create_directory(folder);
    ASSERT_EQ(folder.size(), longest);

    EXPECT_NO_THROW(generate_files(2, folder, "", 1, 1, "bin"));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const char* name : {"1.bin", "2.bin"}) {
        struct stat st {};
        EXPECT_EQ(::fstatat(fd, name, &st, 0), 0) << name;
        EXPECT_EQ(static_cast<std::uintmax_t>(st.st_size), megabyte) << name;
        ::unlinkat(fd, name, 0); // beyond the longest path, which removing the folder would take
    }
    ::close(fd);
}

// Another program takes the right to write in the folder while the batch runs, and the file
// being written at Cancel cannot be removed: the message names it and says what that means.
TEST(faults, a_file_that_cannot_be_removed_is_named_and_said_to_stay) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs root and a user nobody, for whom a folder's rights count";
    temp_folder out;
    ASSERT_EQ(::chown(out.path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::string what = in_child([&] {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            throw std::runtime_error("cannot become nobody");
        generate_files(3, out.str(), "", 9, 9, "bin", [&](const batch_progress& p) {
            if (p.files_done == 1 && p.file_bytes_written > 0) {
                fs::permissions(out.path, fs::perms(0555));
                return false;
            }
            return true;
        });
    });
    fs::permissions(out.path, fs::perms(0755));
    EXPECT_EQ(what, "The batch was cancelled; complete files: 1.\n\nCannot remove '" + out.str() +
                        "/2.bin': Permission denied\nEach file that could not be removed stays as "
                        "far as it got, and may not be on the device.");
    EXPECT_EQ(out.names(), (std::set<std::string>{"1.bin", "2.bin"}));
}

// A FUSE file system whose daemon dies during the batch: its folder's path cannot be followed
// any more, which is not a move.
TEST(faults, a_folder_that_can_no_longer_be_reached_is_said_to_be_so) {
    if (::geteuid() != 0 || !fs::exists("/dev/fuse") ||
        std::system("command -v bindfs >/dev/null") != 0)
        GTEST_SKIP() << "needs root, /dev/fuse and bindfs, to mount a FUSE file system";
    temp_folder root;
    const fs::path source = root.path / "source", mount_point = root.path / "mnt";
    fs::create_directory(source);
    fs::create_directory(mount_point);
    const pid_t daemon = ::fork();
    if (daemon == 0) {
        ::execlp("bindfs", "bindfs", "-f", source.c_str(), mount_point.c_str(), nullptr);
        ::_exit(127);
    }
    constexpr long fuse_magic = 0x65735546;
    const auto mounted = [&] {
        struct statfs st {};
        return ::statfs(mount_point.c_str(), &st) == 0 && st.f_type == fuse_magic;
    };
    // However long a busy machine takes, until it is mounted or bindfs has given up.
    while (!mounted() && ::waitpid(daemon, nullptr, WNOHANG) == 0)
        ::usleep(50'000);
    ASSERT_TRUE(mounted()) << "bindfs did not mount";
    std::string what = "<no failure>";
    try {
        generate_files(10, mount_point.string(), "", 1, 1, "bin", [&](const batch_progress& p) {
            if (p.files_done == 3 && daemon > 0 && ::kill(daemon, SIGKILL) == 0)
                ::waitpid(daemon, nullptr, 0);
            return true;
        });
    } catch (const generate_error& e) {
        what = e.what();
    }
    std::system(("umount -l " + mount_point.string() + " 2>/dev/null").c_str());
    const std::string reached = "'" + mount_point.string() +
                                "' could no longer be reached at the end of the batch: Transport "
                                "endpoint is not connected.";
    EXPECT_TRUE(what.ends_with("\n\n" + reached)) << what;
    EXPECT_EQ(what.find("no longer the folder"), std::string::npos) << what;
}

TEST(write_zeros, reports_a_full_disk_as_no_space) {
    new_file full{::open("/dev/full", O_WRONLY | O_CLOEXEC), false};
    ASSERT_GE(full.handle, 0);
    EXPECT_THROW_MSG(write_zeros(full, "/dev/full", 0, 3 * 65536 + 1), write_refused,
                     "Cannot write '/dev/full': No space left on device");
    try {
        write_zeros(full, "/dev/full", 0, 1);
    } catch (const write_refused& refused) {
        EXPECT_EQ(refused.why, write_refused::reason::no_space);
    }
    ::close(static_cast<int>(full.handle));
}

} // namespace

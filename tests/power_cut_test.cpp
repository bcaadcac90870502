// A power cut after every kind of ending: on a file system that keeps only what was flushed, and
// on ext2 on a loop device over it, every file the batch left and its message does not name must
// survive whole, and nothing the batch removed may come back.
#include "device_flush.h"
#include "generator.h"
#include "own_disk.h"
#include "temp_folder.h"
#include "test_seam.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every file under folder, by its path below it, with its size.
std::map<std::string, std::uintmax_t> files_under(const fs::path& folder) {
    std::map<std::string, std::uintmax_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = entry.file_size();
    }
    return files;
}

// The paths a message names as not safe: every one it quotes, but the file a full disk stopped,
// which it says stays as far as it got.
std::set<std::string> named_not_safe(const std::string& what) {
    const auto quoted = [](const std::string& line) {
        const auto open = line.find('\'');
        const auto close = line.find('\'', open + 1);
        return open == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
    };
    std::set<std::string> named;
    std::istringstream lines(what);
    std::string line;
    const bool full = what.find("It stays as far as it got") != std::string::npos;
    for (bool lead = true; std::getline(lines, line); lead = false)
        if (!quoted(line).empty() && !(lead && full))
            named.insert(quoted(line));
    return named;
}

// A seed of the tests' own, so that each file's content can be checked against its stream.
constexpr std::uint64_t content_seed = 4242;

// The file's bytes are the start of the random content of its number.
bool is_its_random_content(const fs::path& file) {
    return is_random_content(file, content_seed, std::stoll(file.filename().string()));
}

// Holds what survived against what was there before the batch, what the batch left, and what its
// message says.
void check_survivors(const fs::path& disk, const std::string& what,
                     const std::map<std::string, std::uintmax_t>& before,
                     const std::map<std::string, std::uintmax_t>& left,
                     const std::map<std::string, std::uintmax_t>& survived, bool random) {
    const std::set<std::string> named = named_not_safe(what);
    for (const auto& [name, size] : left) {
        const bool theirs = before.count(name) > 0;
        if (!theirs && named.count((disk / name).string()))
            continue;
        ASSERT_TRUE(survived.count(name)) << name << " is lost, and not named in: " << what;
        EXPECT_EQ(survived.at(name), size) << name;
        if (!theirs) {
            EXPECT_TRUE(random ? is_its_random_content(disk / name) : is_dense_zeros(disk / name))
                << name;
        }
    }
    // Once the device has failed, no flush can make a removal safe, and the message says so.
    const bool may_come_back = what.find("may come back after a power cut") != std::string::npos;
    for (const auto& [name, size] : survived)
        EXPECT_TRUE(left.count(name) || may_come_back)
            << name << " came back after the batch removed it: " << what;
}

struct cut_case {
    const char* name;
    std::int64_t files;
    std::string pattern;
    std::int64_t min_size, max_size;
    std::vector<std::string> folders; // made in the batch's folder before the batch
    progress_callback (*progress)(const power_cut_disk& disk);
    std::vector<std::string> disk_options;
    const char* outcome; // how the message begins; "" for a success
    // Random content, with the sizes in bytes; zeros in megabytes otherwise.
    bool random = false;
    // Made by another program once the disk has settled, and flushed by nobody.
    std::vector<std::string> fresh_folders = {};
};

// Each batch gets its callback anew, since one may keep what it saw.
progress_callback go_on(const power_cut_disk&) {
    return {};
}

// As a journal commits in its own time: what the batch wrote is kept before it finishes.
progress_callback kept_before_finishing(const power_cut_disk& disk) {
    return [&disk, kept = std::make_shared<bool>(false)](const batch_progress& p) {
        if (p.finishing && !*kept)
            disk.tell("settle");
        *kept = *kept || p.finishing;
        return true;
    };
}

progress_callback cancel_in_the_third(const power_cut_disk&) {
    return [](const batch_progress& p) {
        return !(p.files_done == 2 && p.file_bytes_written > 0);
    };
}

// Stops while a group of complete files is flushed, with the next file begun, and from then on.
progress_callback cancel_in_a_group_flush(const power_cut_disk&) {
    return [stopped = std::make_shared<bool>(false)](const batch_progress& p) {
        *stopped = *stopped || (!p.finishing && p.files_to_make_safe > 0);
        return !*stopped;
    };
}

std::vector<std::string> numbered_folders(int count) {
    std::vector<std::string> names;
    for (int number = 1; number <= count; ++number)
        names.push_back(std::to_string(number));
    return names;
}

// clang-format off
const cut_case cut_cases[] = {
    {"success", 20, "", 1, 1, {}, go_on, {}, ""},
    {"sizes_of_none_or_one_megabyte", 300, "", 0, 1, {}, go_on, {}, ""},
    {"empty_files", 300, "", 0, 0, {}, go_on, {}, ""},
    {"into_a_sub_folder", 20, "sub/{i}", 0, 1, {"sub"}, go_on, {}, ""},
    {"into_the_folder_above", 20, "../x{i}", 0, 1, {}, go_on, {}, ""},
    {"into_more_folders_than_are_held", 100, "{i}/f", 0, 1, numbered_folders(100), go_on, {}, ""},
    {"cancel_in_the_third_file", 5, "", 9, 9, {}, cancel_in_the_third, {}, "The batch was cancelled"},
    {"cancel_in_a_group_flush", 300, "", 1, 1, {}, cancel_in_a_group_flush, {}, "The batch was cancelled"},
    {"a_name_that_exists", 5, "", 1, 1, {"3.bin"}, go_on, {}, "Cannot create"},
    {"a_full_disk", 10, "", 3, 3, {}, go_on, {"--capacity=16"}, "Cannot write"},
    {"a_full_disk_that_says_operation_not_permitted", 10, "", 3, 3, {}, go_on, {"--capacity=16", "--full-errno=1"}, "Cannot write"},
    {"a_flush_that_fails", 5, "", 1, 1, {}, go_on, {"--fail-fsync=2.bin"}, "Cannot write"},
    {"random_content_of_odd_sizes", 40, "", 1, 3 * 1048576 + 5, {}, go_on, {}, "", true},
    {"random_content_cancelled", 5, "", 9 * 1048576 + 3, 9 * 1048576 + 3, {}, cancel_in_the_third, {}, "The batch was cancelled", true},
    {"random_content_on_a_full_disk", 10, "", 3 * 1048576 + 7, 3 * 1048576 + 7, {}, go_on, {"--capacity=16"}, "Cannot write", true},
    {"random_content_with_a_flush_that_fails", 5, "", 4097, 1048576, {}, go_on, {"--fail-fsync=2.bin"}, "Cannot write", true},
    {"flushes_that_lie_after_a_failure", 5, "", 1, 1, {}, go_on, {"--fail-fsync=3.bin", "--lie-after-failure"}, "Cannot write"},
    {"removals_that_lying_flushes_undo", 5, "", 1, 1, {}, kept_before_finishing, {"--fail-fsync=2.bin", "--lie-after-failure"}, "Cannot write"},
    {"into_a_fresh_sub_folder", 20, "sub/{i}", 0, 1, {}, go_on, {}, "", false, {"sub"}},
    {"a_disk_that_turns_read_only_and_lies", 5, "", 0, 1, {}, go_on, {"--read-only-at=4.bin", "--lie-after-failure"}, "Cannot create"},
};
// clang-format on

void PrintTo(const cut_case& row, std::ostream* os) {
    *os << row.name;
}

class power_cut : public testing::TestWithParam<cut_case> {};

// Without a journal, a new file is kept only once it was flushed itself; with one, once its folder
// was flushed, with what its own flushes kept of its data.
void cut_after(const cut_case& row, bool journal) {
    SCOPED_TRACE(journal ? "with a journal" : "without a journal");
    std::vector<std::string> options = row.disk_options;
    if (journal)
        options.push_back("--journal");
    const power_cut_disk disk(options);
    if (!disk.mounted)
        GTEST_SKIP() << "needs root and /dev/fuse, to mount tests/power_cut_fs";
    const fs::path out = disk.mount_point / "out";
    fs::create_directory(out);
    for (const std::string& name : row.folders) {
        if (name.ends_with(".bin"))
            std::ofstream(out / name) << "kept as it was";
        else
            fs::create_directory(out / name);
    }
    disk.tell("settle");
    for (const std::string& name : row.fresh_folders)
        fs::create_directory(out / name);
    const auto before = files_under(disk.mount_point);

    std::string what;
    try {
        if (row.random)
            generate_batch({row.files, out.string(), row.pattern, row.min_size, row.max_size, 1,
                            "bin", content_seed, 1, content_kind::random},
                           row.progress(disk));
        else
            generate_files(row.files, out.string(), row.pattern, row.min_size, row.max_size, "bin",
                           row.progress(disk));
    } catch (const std::exception& e) {
        what = e.what();
    }
    EXPECT_EQ(what.substr(0, std::string(row.outcome).size()), row.outcome) << what;
    const auto left = files_under(disk.mount_point);
    disk.tell("cut");
    const auto survived = files_under(disk.mount_point);
    check_survivors(disk.mount_point, what, before, left, survived, row.random);
    // A full disk is no failing device: no file before the one that did not fit is in doubt.
    if (std::string(row.name).find("full_disk") != std::string::npos) {
        EXPECT_NE(what.find("It stays as far as it got"), std::string::npos) << what;
        EXPECT_EQ(what.find("not known to be safe"), std::string::npos) << what;
    }
}

TEST_P(power_cut, every_file_not_named_survives_whole_and_nothing_removed_comes_back) {
    for (const bool journal : {false, true})
        cut_after(GetParam(), journal);
}

INSTANTIATE_TEST_SUITE_P(endings, power_cut, testing::ValuesIn(cut_cases),
                         [](const auto& row) { return std::string(row.param.name); });

// Another program renames a sub-folder the batch writes into and makes a new one in its place: the
// batch says so in place of a success, and every file it wrote survives whole in the folder it
// began in, under whichever name the power cut leaves that folder.
TEST(power_cut, a_sub_folder_moved_mid_batch_is_named_and_keeps_every_file) {
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "with a journal" : "without a journal");
        const power_cut_disk disk(journal ? std::vector<std::string>{"--journal"}
                                          : std::vector<std::string>{});
        if (!disk.mounted)
            GTEST_SKIP() << "needs root and /dev/fuse, to mount tests/power_cut_fs";
        const fs::path out = disk.mount_point / "out", sub = out / "sub", away = out / "away";
        fs::create_directories(sub);
        disk.tell("settle");
        std::string what;
        try {
            generate_files(20, out.string(), "sub/{i}", 0, 1, "bin", [&](const batch_progress& p) {
                if (p.files_done == 3 && !fs::exists(away)) {
                    fs::rename(sub, away);
                    fs::create_directory(sub);
                }
                return true;
            });
        } catch (const std::exception& e) {
            what = e.what();
        }
        EXPECT_EQ(what.find("'" + sub.string() + "' is no longer the folder this batch wrote into"),
                  0u)
            << what;
        const auto left = files_under(away);
        ASSERT_EQ(left.size(), 20u);
        disk.tell("cut");
        const fs::path kept = fs::exists(away) ? away : sub;
        EXPECT_EQ(files_under(kept), left);
    }
}

// ext2 or ext4 on a loop device whose image lives on the power-cut disk: ext2 has no journal, and
// writes a new file's inode only when the file itself is flushed; ext4 journals it, but allocates a
// file's data only when it is written back.
struct ext2_on_power_cut_disk {
    power_cut_disk disk;
    const fs::path image = disk.mount_point / "ext2.img", mount_point = disk.root.path / "ext2";
    bool mounted = false;

    explicit ext2_on_power_cut_disk(const std::string& kind = "ext2") {
        if (!disk.mounted)
            return;
        fs::create_directory(mount_point);
        std::ofstream(image).close();
        fs::resize_file(image, 64u << 20);
        mounted = run("mkfs." + kind + " -q -F " + image.string()) && mount();
        if (mounted) {
            fs::create_directory(mount_point / "out");
            run("sync -f " + mount_point.string());
            disk.tell("settle");
        }
    }
    bool mount() const {
        return run("mount -o loop " + image.string() + " " + mount_point.string());
    }
    // The power goes off under the mounted file system, then comes back for a check and a mount.
    bool cut_and_come_back() {
        disk.tell("cut");
        run("umount " + mount_point.string());
        disk.tell("revive");
        // e2fsck says 1 when it mended what the cut left, as after any power cut.
        const int checked =
            std::system(("e2fsck -fy " + image.string() + " >/dev/null 2>&1").c_str());
        mounted = WIFEXITED(checked) && WEXITSTATUS(checked) <= 1 && mount();
        return mounted;
    }
    ~ext2_on_power_cut_disk() {
        if (mounted)
            run("umount " + mount_point.string());
    }
};

struct ext2_case {
    std::int64_t files, max_size;
    std::string pattern; // "{i}/f" leads each file into a folder of its own, made before
};

TEST(power_cut, every_file_of_a_success_on_ext2_survives) {
    for (const ext2_case& row :
         {ext2_case{300, 0, ""}, ext2_case{40, 1, ""}, ext2_case{300, 0, "{i}/f"}}) {
        SCOPED_TRACE(row.pattern + " sizes of 0 to " + std::to_string(row.max_size) + " MB");
        ext2_on_power_cut_disk ext2;
        if (!ext2.mounted)
            GTEST_SKIP() << "needs root, /dev/fuse, a loop device and mkfs.ext2";
        const fs::path out = ext2.mount_point / "out";
        if (!row.pattern.empty()) {
            for (int number = 1; number <= row.files; ++number)
                fs::create_directory(out / std::to_string(number));
            run("sync -f " + out.string());
            ext2.disk.tell("settle");
        }
        EXPECT_NO_THROW(
            generate_files(row.files, out.string(), row.pattern, 0, row.max_size, "bin"));
        const auto left = files_under(out);
        ASSERT_EQ(left.size(), static_cast<std::size_t>(row.files));
        ASSERT_TRUE(ext2.cut_and_come_back());
        EXPECT_EQ(files_under(out), left);
    }
}

// Files of a few KiB go through the page cache, kept open until one flush of their whole file
// system for a group, with or without a journal: each must come back whole, with its own bytes.
// While others hold much unwritten, which a test cannot rule out, each is flushed on its own.
TEST(power_cut, every_small_file_of_a_success_survives_on_ext2_and_ext4) {
    for (const auto& [kind, heeded] : {std::pair<std::string, bool>{"ext2", false},
                                       {"ext4", false},
                                       {"ext2", true},
                                       {"ext4", true}}) {
        SCOPED_TRACE(kind + (heeded ? ", others' unwritten data heeded" : ", ignored"));
        ext2_on_power_cut_disk mounted(kind);
        if (!mounted.mounted)
            GTEST_SKIP() << "needs root, /dev/fuse, a loop device and mkfs." << kind;
        const fs::path out = mounted.mount_point / "out";
        others_unwritten_heeded = heeded;
        EXPECT_NO_THROW(generate_batch({600, out.string(), "", 1024, 12288, 1024, "bin",
                                        content_seed, 1, content_kind::random}));
        others_unwritten_heeded = true;
        const auto left = files_under(out);
        ASSERT_EQ(left.size(), 600u);
        ASSERT_TRUE(mounted.cut_and_come_back());
        EXPECT_EQ(files_under(out), left);
        for (const auto& [name, size] : left)
            EXPECT_TRUE(is_its_random_content(out / name)) << name;
    }
}

// A loop device of ext4 with a journal, of ext2, and tmpfs, each mounted for the test.
struct own_file_system {
    temp_folder root;
    bool mounted = false;
    explicit own_file_system(const std::string& kind) {
        if (::geteuid() != 0)
            return;
        const fs::path image = root.path / "image", mount_point = root.path / "mnt";
        fs::create_directory(mount_point);
        if (kind == "tmpfs") {
            mounted = run("mount -t tmpfs -o size=16m tmpfs " + mount_point.string());
            return;
        }
        std::ofstream(image).close();
        fs::resize_file(image, 64u << 20);
        mounted = run("mkfs." + kind + " -q -F " + image.string()) &&
                  run("mount -o loop " + image.string() + " " + mount_point.string());
    }
    ~own_file_system() {
        if (mounted)
            run("umount " + (root.path / "mnt").string());
    }
};

TEST(power_cut, only_a_journal_spares_empty_files_their_own_flush) {
    for (const auto& [kind, journals] :
         {std::pair<std::string, bool>{"ext4", true}, {"ext2", false}, {"tmpfs", false}}) {
        const own_file_system mounted(kind);
        if (!mounted.mounted)
            GTEST_SKIP() << "needs root, loop devices and mkfs." << kind;
        const std::string folder = (mounted.root.path / "mnt").string();
        const held_folder held = open_folder(folder, folder + "/1.bin");
        EXPECT_EQ(journals_new_files(held), journals && TELLS_JOURNALS) << kind;
        close_folder(held);
    }
    const power_cut_disk disk;
    if (disk.mounted) {
        const held_folder held = open_folder(disk.mount_point.string(), "probe");
        EXPECT_FALSE(journals_new_files(held)) << "FUSE";
        close_folder(held);
    }
}

} // namespace

// Flushes that meet real faults: a folder that may be written but not read, and a device that
// fails the writes once they reach it. Each is never a success unless every file is safe.
#include "child_process.h"
#include "generate_action.h"
#include "generator.h"
#include "temp_folder.h"
#include "test_seam.h"

#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <pwd.h>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t megabyte = 1'048'576;

TEST(durability, a_folder_that_may_be_written_but_not_read_is_no_failure) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make a folder of root's that nobody may only write into";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "this system has no user nobody";
    for (const fs::perms mode : {fs::perms(01733), fs::perms(0333)}) {
        temp_folder out;
        fs::permissions(out.path, fs::perms(0711));
        const fs::path drop = out.path / "drop";
        fs::create_directory(drop);
        fs::permissions(drop, mode);
        const std::string what = in_child([&] {
            if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
                throw std::runtime_error("cannot become nobody");
            generate_files(3, drop.string(), "", 1, 1, "bin");
        });
        EXPECT_EQ(what, "") << "mode " << std::oct << static_cast<int>(mode);
        for (const char* name : {"1.bin", "2.bin", "3.bin"}) {
            EXPECT_EQ(fs::file_size(drop / name), megabyte) << name;
            EXPECT_TRUE(is_dense_zeros(drop / name)) << name;
        }
    }
}

// An ext4 file system (64 MiB unless asked for more) on a loop device whose backing store, a
// 64 MiB tmpfs, is full once fill() has run, or takes only what fill() left: the file system
// takes writes into memory and fails them only when they reach the device, as a failing or
// thinly provisioned disk does. come_back() gives the device room again and mounts the file
// system anew, as after a repair, to see what the device kept.
struct failing_device {
    temp_folder root;
    const fs::path back = root.path / "back", mount_point = root.path / "mnt",
                   image = back / "image";
    const std::string options;
    bool back_mounted = false, mounted = false;

    static bool run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    // With the options of the mount beside the ones every device gets.
    explicit failing_device(std::uintmax_t image_megabytes, std::string mount_options = "")
        : options(std::move(mount_options)) {
        if (::geteuid() != 0)
            return;
        fs::create_directory(back);
        fs::create_directory(mount_point);
        back_mounted = run("mount -t tmpfs -o size=64m tmpfs " + back.string());
        if (!back_mounted)
            return;
        std::ofstream(image).close();
        fs::resize_file(image, image_megabytes * megabyte);
        mounted = run("mkfs.ext4 -q -F " + image.string()) && mount();
    }
    // No journal commit of its own during a test: the first one comes from the batch's flush.
    bool mount() const {
        return run("mount -o loop,commit=600" + options + " " + image.string() + " " +
                   mount_point.string());
    }
    bool come_back() {
        mounted = !run("umount " + mount_point.string());
        fs::remove(back / "filler");
        mounted = !mounted && mount();
        return mounted;
    }
    ~failing_device() {
        if (mounted)
            run("umount " + mount_point.string());
        if (back_mounted)
            run("umount " + back.string());
    }
    void fill(std::uintmax_t leave_megabytes = 0) const {
        {
            std::ofstream filler(back / "filler", std::ios::binary);
            const std::vector<char> block(megabyte);
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
                ;
        }
        fs::resize_file(back / "filler",
                        fs::file_size(back / "filler") - leave_megabytes * megabyte);
    }
    std::string str() const { return mount_point.string(); }
};

// The device's own word for the failure: which one depends on the kernel.
bool device_failure(const std::string& reason) {
    return reason == "No space left on device" || reason == "Input/output error";
}

// Why a batch names a file: the device's own failure, ext4's refusal once that aborted its journal,
// or one that came before the file was safe, after which the batch trusts no flush.
bool not_safe(const std::string& reason) {
    return device_failure(reason) || reason == "Read-only file system" ||
           reason == "is not known to be safe: the device failed before it and its folder were "
                     "flushed";
}

// The device's failure can reach ext4 before the batch's own flush or wait does (the early way):
// through another program's sync(2), which reaches every file system and which no mount keeps out,
// or through the kernel's own write-back, whose moment depends on how busy the machine is. ext4
// then aborts its journal at once, and the batch meets a read-only file system: a failure still,
// at a create or a write. Each case runs as it comes, which is the late way unless something
// reached ext4 first, and once with a sync(2) of the test's own before a chosen file, which makes
// the early way certain. The promises hold either way; what a case is about beyond them is checked
// where the late way was taken.
enum class way { as_it_comes, synced_early };

struct device_run {
    std::unique_ptr<failing_device> device;
    std::string what; // the whole message; empty for a success
    // ext4 met the device's failure before the batch did: the batch's first failure says so.
    bool early = false;
};

// Whether the batch's first failure shows that ext4 met the device's failure before the batch did:
// its journal aborted, ext4 refuses every change as read-only; or a create, which asks the device
// for nothing, met a folder whose blocks the device had failed to take.
bool met_first(const std::string& lead) {
    const auto reason = lead.find("': ");
    const std::string why = reason == std::string::npos ? "" : lead.substr(reason + 3);
    return why == "Read-only file system" ||
           (lead.starts_with("Cannot create") && device_failure(why));
}

struct device_setup {
    std::uintmax_t image_megabytes = 64;
    std::string mount_options = "";
};

// Runs body on a fresh failing device; body fills it and runs its batch, with the progress
// callback it is given, which in the synced_early way syncs once before file sync_before.
device_run on_failing_device(
    way taken, const device_setup& setup, std::int64_t sync_before,
    const std::function<std::string(failing_device&, const progress_callback&)>& body) {
    device_run run{std::make_unique<failing_device>(setup.image_megabytes, setup.mount_options),
                   ""};
    if (!run.device->mounted)
        return run;
    bool syncing = taken == way::synced_early;
    run.what = body(*run.device, [&](const batch_progress& p) {
        if (syncing && p.files_done + 1 >= sync_before) {
            syncing = false;
            // Data of the test's own that the full device cannot take either, so that the sync
            // meets the device's failure even where the batch has written nothing yet.
            std::ofstream(run.device->mount_point / "made-before", std::ios::binary)
                << std::string(2 * megabyte, 'x');
            ::sync();
        }
        return true;
    });
    run.early = met_first(run.what.substr(0, run.what.find('\n')));
    return run;
}

// The message of the failure that ends the batch run by body, or nothing for a success.
std::string failure_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const generate_error& e) {
        return e.what();
    }
    return "";
}

// A message as a batch ends one: the failure that stopped it, then after a blank line one line
// for each file or folder that is not safe, keyed by the path it names, with its reason.
struct ending {
    std::string lead;
    std::map<std::string, std::string> unsafe;
};

ending ending_of(const std::string& what) {
    ending out;
    const auto blank = what.find("\n\n");
    out.lead = what.substr(0, blank);
    std::istringstream rest(blank == std::string::npos ? "" : what.substr(blank + 2));
    // "Cannot <operation> '<path>': <reason>", or "'<path>' is not known to be safe: <why>".
    for (std::string line; std::getline(rest, line);) {
        const auto quote = line.find('\'');
        if (quote == std::string::npos)
            continue;
        const auto end = std::min(line.find("': ", quote), line.find("' ", quote));
        out.unsafe[line.substr(quote + 1, end - quote - 1)] =
            line.substr(end + 2 + (line[end + 1] == ':'));
    }
    return out;
}

// The paths a message names, each between single quotes, the lead's first.
std::vector<fs::path> paths_named(const std::string& what) {
    std::vector<fs::path> named;
    std::istringstream lines(what);
    for (std::string line; std::getline(lines, line);) {
        const auto quote = line.find('\'');
        const auto end = quote == std::string::npos ? quote : line.find('\'', quote + 1);
        if (end != std::string::npos)
            named.emplace_back(line.substr(quote + 1, end - quote - 1));
    }
    return named;
}

// A batch of files of one size on a failing device, and the numbers of those that were there
// before it, which it must leave as they were ("keep me").
struct batch_shape {
    std::int64_t count;
    std::uintmax_t megabytes;
    std::set<std::int64_t> there_before = {};
    std::function<std::string(std::int64_t)> name = [](std::int64_t n) {
        return std::to_string(n) + ".bin";
    };
};

// Whether the message names file, or a folder that holds it.
bool named_in(const std::vector<fs::path>& named, const fs::path& file) {
    return std::any_of(named.begin(), named.end(), [&](const fs::path& path) {
        return std::mismatch(path.begin(), path.end(), file.begin(), file.end()).first ==
               path.end();
    });
}

// The number of the file the batch stopped at, which its first failure names, itself or by the
// folder of its own that holds it.
std::optional<std::int64_t> stopped_at(const failing_device& device, const batch_shape& shape,
                                       const fs::path& failed) {
    for (std::int64_t n = 1; n <= shape.count; ++n) {
        const fs::path file = device.mount_point / shape.name(n);
        if (failed == file || (failed == file.parent_path() && failed != device.mount_point))
            return n;
    }
    return std::nullopt;
}

// Whichever way the failure reached ext4, a batch on a failing device keeps its promises: it is
// no success; it leaves no file after the one it stopped at that it does not name; every file it
// leaves and does not name survives a remount whole; none it removed comes back unless the
// message says one may; and what was there before it stays as it was.
void expect_promises_kept(const device_run& run, const batch_shape& shape) {
    failing_device& device = *run.device;
    ASSERT_FALSE(run.what.empty()) << "a batch on a failing device was a success";
    const std::vector<fs::path> named = paths_named(run.what);
    ASSERT_FALSE(named.empty()) << run.what;
    const std::optional<std::int64_t> last = stopped_at(device, shape, named.front());
    std::map<std::int64_t, bool> left;
    for (std::int64_t n = 1; n <= shape.count; ++n) {
        const fs::path file = device.mount_point / shape.name(n);
        if (shape.there_before.count(n)) {
            std::ifstream kept(file);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me") << file;
            continue;
        }
        left[n] = fs::exists(file);
        // A file after it may stay only where the file system refused its removal, as a read-only
        // one does, and the message names it.
        if (last && n > *last) {
            EXPECT_TRUE(!left[n] || named_in(named, file))
                << file << " is after the file the batch stopped at and not named: " << run.what;
        }
    }
    const bool may_come_back = run.what.find("may come back") != std::string::npos;
    ASSERT_TRUE(device.come_back());
    for (const auto& [n, was_left] : left) {
        const fs::path file = device.mount_point / shape.name(n);
        if (was_left && !named_in(named, file)) {
            ASSERT_TRUE(fs::exists(file)) << file << " is not named in: " << run.what;
            EXPECT_EQ(fs::file_size(file), shape.megabytes * megabyte) << file;
            EXPECT_TRUE(is_dense_zeros(file)) << file;
        } else if (!was_left && !may_come_back) {
            EXPECT_FALSE(fs::exists(file)) << file << " came back after: " << run.what;
        }
    }
}

// What a case that syncs before its batch, or while it runs, shows: the early way, for certain.
void expect_the_way(const device_run& run, way taken) {
    if (taken == way::synced_early)
        EXPECT_TRUE(run.early) << "a sync before the batch's own flush left: " << run.what;
    else if (run.early)
        std::cerr << "ext4 met the device's failure before the batch did: " << run.what << "\n";
}

// Written through the page cache, as on a file system that cannot be written around it, a
// batch hears of the device's failures only once write-back or a flush reaches them.
struct through_the_cache {
    through_the_cache() { around_cache_allowed = false; }
    ~through_the_cache() { around_cache_allowed = true; }
};

constexpr const char* no_failing_device =
    "needs root, a loop device and mkfs.ext4 to make a failing device";

struct device_fault : testing::TestWithParam<way> {};

TEST_P(device_fault, around_the_cache_stops_the_batch_at_its_write) {
    const device_run run = on_failing_device(
        GetParam(), {64}, 1, [](failing_device& device, const progress_callback& told) {
            device.fill();
            return failure_of([&] { generate_files(5, device.str(), "", 1, 1, "bin", told); });
        });
    if (!run.device->mounted)
        GTEST_SKIP() << no_failing_device;
    expect_promises_kept(run, {5, 1});
    expect_the_way(run, GetParam());
    if (run.early)
        return;
    const std::string first = "Cannot write '" + run.device->str() + "/1.bin': ";
    ASSERT_EQ(run.what.substr(0, first.size()), first) << run.what;
    const std::string reason = run.what.substr(first.size(), run.what.find('\n') - first.size());
    EXPECT_TRUE(device_failure(reason)) << run.what;
}

TEST_P(device_fault, is_reported_after_the_first_failure) {
    const through_the_cache buffered;
    const device_run run = on_failing_device(
        GetParam(), {64}, 2, [](failing_device& device, const progress_callback& told) {
            std::ofstream(device.mount_point / "3.bin") << "keep me";
            device.fill();
            return failure_of([&] { generate_files(5, device.str(), "", 1, 1, "bin", told); });
        });
    if (!run.device->mounted)
        GTEST_SKIP() << no_failing_device;
    expect_promises_kept(run, {5, 1, {3}});
    expect_the_way(run, GetParam());
    const ending end = ending_of(run.what);
    for (const auto& [path, reason] : end.unsafe)
        EXPECT_TRUE(not_safe(reason)) << path;
    if (run.early)
        return;
    // The batch stopped at the third file; the two before it got to memory only, and the
    // device lost them, so each is named.
    const std::string mount = run.device->str();
    EXPECT_EQ(end.lead, "Cannot create '" + mount + "/3.bin': File exists") << run.what;
    for (const char* name : {"/1.bin", "/2.bin"}) {
        ASSERT_TRUE(end.unsafe.count(mount + name)) << run.what;
        EXPECT_TRUE(not_safe(end.unsafe.at(mount + name))) << run.what;
    }
}

// The box shows a few of many lost files, and its details every one, as the message itself does.
TEST_P(device_fault, every_file_the_device_lost_is_named_and_the_box_shows_a_few) {
    // Empty files, whose creation the journal's commit carries, and which fails.
    message shown{};
    const device_run run = on_failing_device(
        GetParam(), {64}, 2, [&](failing_device& device, const progress_callback& told) {
            std::ofstream(device.mount_point / "101.bin") << "keep me";
            device.fill();
            shown = generate_action({"101", device.str(), "", "0", "0", "bin"}, told);
            return shown.ended == outcome::succeeded ? "" : shown.text + "\n" + shown.full_list;
        });
    if (!run.device->mounted)
        GTEST_SKIP() << no_failing_device;
    expect_promises_kept(run, {101, 0, {101}});
    expect_the_way(run, GetParam());
    if (run.early)
        return;
    const std::string lead = "Cannot create '" + run.device->str() + "/101.bin': File exists\n\n";
    ASSERT_EQ(shown.text.substr(0, lead.size()), lead) << shown.text;
    std::vector<std::string> lines;
    std::istringstream rest(shown.text.substr(lead.size()));
    for (std::string line; std::getline(rest, line);)
        lines.push_back(line);
    const std::vector<fs::path> named = paths_named(shown.full_list);
    // Every file, and the folder where its own flush is what failed; the text shows the first
    // five and the last five, and how many in all.
    for (int number = 1; number <= 100; ++number) {
        const fs::path file = run.device->mount_point / (std::to_string(number) + ".bin");
        EXPECT_NE(std::find(named.begin(), named.end(), file), named.end()) << number;
    }
    ASSERT_EQ(lines.size(), 11u) << shown.text;
    EXPECT_EQ(lines[5],
              fmt::format("\u2026 and {} more like these; Show Details lists all {} \u2026",
                          named.size() - 10, named.size()));
}

TEST_P(device_fault, a_batch_whose_data_the_device_loses_is_no_success) {
    const through_the_cache buffered;
    const device_run run = on_failing_device(
        GetParam(), {64}, 2, [](failing_device& device, const progress_callback& told) {
            device.fill();
            return failure_of([&] { generate_files(2, device.str(), "", 1, 1, "bin", told); });
        });
    if (!run.device->mounted)
        GTEST_SKIP() << no_failing_device;
    expect_promises_kept(run, {2, 1});
    expect_the_way(run, GetParam());
    if (run.early)
        return;
    // Both files were written whole into memory before the flush of the first found the failure,
    // which stops the batch there: the second, made a moment after, is removed, and not named,
    // unless the failure aborted ext4's journal first and the removal was refused as read-only.
    const std::string flush = "Cannot write '" + run.device->str() + "/1.bin': ";
    const ending end = ending_of(run.what);
    ASSERT_EQ(end.lead.substr(0, flush.size()), flush) << run.what;
    EXPECT_TRUE(device_failure(end.lead.substr(flush.size()))) << run.what;
    const std::string second = run.device->str() + "/2.bin";
    if (end.unsafe.count(second)) {
        EXPECT_NE(run.what.find("Cannot remove '" + second + "': Read-only file system"),
                  std::string::npos)
            << run.what;
    }
}

TEST_P(device_fault, a_failure_found_late_stops_the_batch_at_its_file_and_removes_later_ones) {
    const through_the_cache buffered;
    // 64 MiB may wait in memory for the device: the failure of an early file comes up only while
    // later ones are being written. In ordered mode a commit that meets the failure in the data it
    // writes first aborts the journal, and so does an extent that write-back fails to convert:
    // without either, the batch can find the failure itself.
    std::int64_t most_done = 0;
    const device_run run = on_failing_device(
        GetParam(), {512, ",data=writeback,dioread_lock"}, 2,
        [&](failing_device& device, const progress_callback& told) {
            device.fill();
            return failure_of([&] {
                generate_files(12, device.str(), "", 8, 8, "bin", [&](const batch_progress& p) {
                    most_done = std::max(most_done, p.files_done);
                    return told(p);
                });
            });
        });
    if (!run.device->mounted)
        GTEST_SKIP() << no_failing_device;
    expect_promises_kept(run, {12, 8});
    expect_the_way(run, GetParam());
    const ending end = ending_of(run.what);
    for (const auto& [path, reason] : end.unsafe)
        EXPECT_TRUE(not_safe(reason)) << path;
    if (run.early)
        return;
    const std::string prefix = "Cannot write '" + run.device->str() + "/";
    ASSERT_EQ(end.lead.substr(0, prefix.size()), prefix) << run.what;
    const int stopped = std::stoi(end.lead.substr(prefix.size()));
    EXPECT_GT(most_done, stopped) << "later files were complete before the failure came up";
    EXPECT_TRUE(device_failure(end.lead.substr(end.lead.find("': ") + 3))) << run.what;
}

// A commit that is not the batch's own, the kernel's or another program's sync, can meet the
// device's failure after the batch made its files and before it flushes them. ext4 aborts its
// journal then, and the folder's flush, finding its entries' commit done, answers with success:
// the batch must learn of the failure some other way. Here the test's own sync comes after the
// hundredth file, and the batch stops at the next, which was there before.
TEST(durability, a_commit_that_failed_before_the_batchs_flush_leaves_no_file_unnamed) {
    if (!TELLS_JOURNALS)
        GTEST_SKIP() << "the portable file layer cannot ask ext4 whether its journal failed";
    const device_run run = on_failing_device(
        way::synced_early, {64}, 101, [](failing_device& device, const progress_callback& told) {
            std::ofstream(device.mount_point / "101.bin") << "keep me";
            device.fill();
            return failure_of([&] { generate_files(101, device.str(), "", 0, 0, "bin", told); });
        });
    if (!run.device->mounted)
        GTEST_SKIP() << no_failing_device;
    expect_promises_kept(run, {101, 0, {101}});
    ASSERT_FALSE(run.early) << run.what;
    const std::vector<fs::path> named = paths_named(run.what);
    for (int number = 1; number <= 100; ++number) {
        const fs::path file = run.device->mount_point / (std::to_string(number) + ".bin");
        EXPECT_TRUE(named_in(named, file)) << number << " in: " << run.what;
    }
}

// A device that fails in the middle of the third file: ext4 aborts its journal at the first
// flush that then fails, and answers every later one with success although the files it
// created meanwhile were never committed. Once the device is back, every file the message did not
// name must be there, whole. Around the cache the batch's own write is the first to meet the
// failure, so no sync can come before it: this case runs as it comes.
TEST(durability, after_the_device_fails_every_file_not_named_survives_a_remount) {
    const device_run run = on_failing_device(
        way::as_it_comes, {128}, 0, [](failing_device& device, const progress_callback&) {
            device.fill(20);
            return failure_of([&] { generate_files(10, device.str(), "", 8, 8, "bin"); });
        });
    if (!run.device->mounted)
        GTEST_SKIP() << no_failing_device;
    expect_promises_kept(run, {10, 8});
    const ending end = ending_of(run.what);
    for (const auto& [path, reason] : end.unsafe)
        EXPECT_TRUE(not_safe(reason)) << path << ": " << reason;
    if (run.early)
        return;
    const std::string third = "Cannot write '" + run.device->str() + "/3.bin': ";
    ASSERT_EQ(end.lead.substr(0, third.size()), third) << run.what;
    EXPECT_TRUE(device_failure(end.lead.substr(third.size()))) << run.what;
}

// With few descriptors to spare, each file's folder is flushed as soon as the file holds its first
// piece, while the file is still being written, and the file is flushed in the next group: both
// flushes came before the device failed, so the file is safe, and the message must not name it.
// As above, the batch's own write is the first to meet the failure.
TEST(durability, a_file_whose_folder_was_flushed_while_it_was_written_is_safe) {
    const auto batch = [](failing_device& device, const progress_callback&) {
        for (int number = 1; number <= 10; ++number)
            fs::create_directory(device.mount_point / std::to_string(number));
        device.fill(20);
        return in_child([&] {
            const int lowest_free = ::dup(0);
            ::close(lowest_free);
            const rlim_t few = static_cast<rlim_t>(lowest_free) + 12;
            const rlimit descriptors{few, few};
            ::setrlimit(RLIMIT_NOFILE, &descriptors);
            generate_files(10, device.str(), "{i}/f", 8, 8, "bin");
        });
    };
    const device_run run = on_failing_device(way::as_it_comes, {128}, 0, batch);
    if (!run.device->mounted)
        GTEST_SKIP() << no_failing_device;
    const auto in_its_folder = [](std::int64_t n) {
        return std::to_string(n) + "/f.bin";
    };
    expect_promises_kept(run, {10, 8, {}, in_its_folder});
    if (run.early)
        return;
    // The third file, or the flush of its folder, meets the failure, and the two before it are
    // safe: not named, and whole after the remount.
    const ending end = ending_of(run.what);
    ASSERT_NE(end.lead.find("'" + run.device->str() + "/3"), std::string::npos) << run.what;
    for (const char* safe : {"1/f.bin", "2/f.bin"}) {
        EXPECT_FALSE(named_in(paths_named(run.what), run.device->mount_point / safe)) << run.what;
        EXPECT_EQ(fs::file_size(run.device->mount_point / safe), 8 * megabyte) << safe;
    }
}

INSTANTIATE_TEST_SUITE_P(ways, device_fault, testing::Values(way::as_it_comes, way::synced_early),
                         [](const auto& row) {
                             return row.param == way::as_it_comes ? "as_it_comes" : "synced_early";
                         });

} // namespace

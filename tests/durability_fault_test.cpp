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
    bool back_mounted = false, mounted = false;

    static bool run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    explicit failing_device(std::uintmax_t image_megabytes = 64) {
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
        return run("mount -o loop,commit=600 " + image.string() + " " + mount_point.string());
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

// The device's failure can reach ext4 before the batch's own flush does: through another
// program's sync(2), which reaches every file system and which no mount keeps out, or through the
// kernel's own write-back, whose moment depends on how busy the machine is. ext4 then aborts its
// journal at once, and the batch meets a read-only file system before it has done what the case
// is about. Such a run is made anew on a fresh device, twice more at most, and a case that met
// this on every device is skipped, saying so, since it could not be made: it says nothing of the
// batch either way.
struct device_run {
    std::unique_ptr<failing_device> device;
    std::string what;
};

// Whether a run got to what its case is about: ext4 had not met the device's failure first.
bool made(const std::string& what) {
    return what.find("Read-only file system") == std::string::npos;
}
constexpr const char* not_made =
    "ext4 met the device's failure before the batch did, on each of "
    "three fresh devices: the case could not be made on this machine now";

device_run on_failing_device(std::uintmax_t image_megabytes,
                             const std::function<std::string(failing_device&)>& run) {
    device_run last;
    for (int attempt = 0; attempt < 3; ++attempt) {
        last.device.reset();
        last.device = std::make_unique<failing_device>(image_megabytes);
        if (!last.device->mounted)
            break;
        last.what = run(*last.device);
        if (made(last.what))
            break;
        std::cerr << "ext4 met the device's failure before the batch did; trying anew\n";
    }
    return last;
}

// The device's own word for the failure: which one depends on the kernel.
bool device_failure(const std::string& reason) {
    return reason == "No space left on device" || reason == "Input/output error";
}

// Why a batch names a file: the device's own failure, or one that came before the file was safe,
// after which the batch trusts no flush.
bool not_safe(const std::string& reason) {
    return device_failure(reason) ||
           reason == "is not known to be safe: the device failed before it and its folder were "
                     "flushed";
}

// The message of the failure that ends the batch run by body.
std::string failure_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const generate_error& e) {
        return e.what();
    }
    return "<no failure>";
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
        const auto end = std::min(line.find("': ", quote), line.find("' ", quote));
        out.unsafe[line.substr(quote + 1, end - quote - 1)] =
            line.substr(end + 2 + (line[end + 1] == ':'));
    }
    return out;
}

// Written through the page cache, as on a file system that cannot be written around it, a
// batch hears of the device's failures only once write-back or a flush reaches them.
struct through_the_cache {
    through_the_cache() { around_cache_allowed = false; }
    ~through_the_cache() { around_cache_allowed = true; }
};

TEST(durability, a_failure_of_the_device_around_the_cache_stops_the_batch_at_its_write) {
    auto [owner, what] = on_failing_device(64, [](failing_device& device) {
        device.fill();
        return failure_of([&] { generate_files(5, device.str(), "", 1, 1, "bin"); });
    });
    if (!owner->mounted)
        GTEST_SKIP() << "needs root, a loop device and mkfs.ext4 to make a failing device";
    if (!made(what))
        GTEST_SKIP() << not_made;
    failing_device& device = *owner;
    const std::string first = "Cannot write '" + device.str() + "/1.bin': ";
    ASSERT_EQ(what.substr(0, first.size()), first) << what;
    const std::string reason = what.substr(first.size(), what.find('\n') - first.size());
    EXPECT_TRUE(device_failure(reason)) << what;
    EXPECT_FALSE(fs::exists(device.mount_point / "2.bin"));
}

TEST(durability, a_failure_of_the_device_is_reported_after_the_first_failure) {
    const through_the_cache buffered;
    auto [owner, what] = on_failing_device(64, [](failing_device& device) {
        std::ofstream(device.mount_point / "3.bin") << "keep me";
        device.fill();
        return failure_of([&] { generate_files(5, device.str(), "", 1, 1, "bin"); });
    });
    if (!owner->mounted)
        GTEST_SKIP() << "needs root, a loop device and mkfs.ext4 to make a failing device";
    if (!made(what))
        GTEST_SKIP() << not_made;
    failing_device& device = *owner;
    // The batch stopped at the third file; the two before it got to memory only, and the
    // device lost them, so each is named.
    const ending end = ending_of(what);
    EXPECT_EQ(end.lead, "Cannot create '" + device.str() + "/3.bin': File exists") << what;
    for (const char* name : {"/1.bin", "/2.bin"}) {
        ASSERT_TRUE(end.unsafe.count(device.str() + name)) << what;
        EXPECT_TRUE(not_safe(end.unsafe.at(device.str() + name))) << what;
    }
    for (const auto& [path, reason] : end.unsafe)
        EXPECT_TRUE(not_safe(reason)) << path;
}

// The box shows a few of many lost files, and its details every one, as the message itself does.
TEST(durability, every_file_the_device_lost_is_named_and_the_box_shows_a_few) {
    // Empty files, whose creation the journal's commit carries, and which fails.
    message shown{};
    auto [owner, what] = on_failing_device(64, [&](failing_device& device) {
        std::ofstream(device.mount_point / "101.bin") << "keep me";
        device.fill();
        shown = generate_action({"101", device.str(), "", "0", "0", "bin"});
        return shown.text + "\n" + shown.full_list;
    });
    if (!owner->mounted)
        GTEST_SKIP() << "needs root, a loop device and mkfs.ext4 to make a failing device";
    if (!made(what))
        GTEST_SKIP() << not_made;
    failing_device& device = *owner;
    const std::string lead = "Cannot create '" + device.str() + "/101.bin': File exists\n\n";
    ASSERT_EQ(shown.text.substr(0, lead.size()), lead) << shown.text;
    std::vector<std::string> lines;
    std::istringstream rest(shown.text.substr(lead.size()));
    for (std::string line; std::getline(rest, line);)
        lines.push_back(line);
    std::istringstream full(shown.full_list);
    std::set<std::string> named;
    for (std::string line; std::getline(full, line);) {
        const auto quote = line.find('\'');
        named.insert(line.substr(quote + 1, line.find('\'', quote + 1) - quote - 1));
    }
    // Every file, and the folder where its own flush is what failed; the text shows the first
    // five and the last five, and how many in all.
    for (int number = 1; number <= 100; ++number)
        EXPECT_TRUE(named.count(device.str() + "/" + std::to_string(number) + ".bin")) << number;
    ASSERT_EQ(lines.size(), 11u) << shown.text;
    EXPECT_EQ(lines[5],
              fmt::format("\u2026 and {} more like these; Show Details lists all {} \u2026",
                          named.size() - 10, named.size()));
}

TEST(durability, a_batch_whose_data_the_device_loses_is_no_success) {
    const through_the_cache buffered;
    auto [owner, what] = on_failing_device(64, [](failing_device& device) {
        device.fill();
        return failure_of([&] { generate_files(2, device.str(), "", 1, 1, "bin"); });
    });
    if (!owner->mounted)
        GTEST_SKIP() << "needs root, a loop device and mkfs.ext4 to make a failing device";
    if (!made(what))
        GTEST_SKIP() << not_made;
    failing_device& device = *owner;
    // Both files were written whole into memory before the flush of the first found the failure,
    // which stops the batch there: the second, made a moment after, is removed.
    const std::string flush = "Cannot write '" + device.str() + "/1.bin': ";
    const ending end = ending_of(what);
    ASSERT_EQ(end.lead.substr(0, flush.size()), flush) << what;
    EXPECT_TRUE(device_failure(end.lead.substr(flush.size()))) << what;
    EXPECT_FALSE(fs::exists(device.mount_point / "2.bin"));
    EXPECT_FALSE(end.unsafe.count(device.str() + "/2.bin")) << what;
}

TEST(durability, a_failure_found_late_stops_the_batch_at_its_file_and_removes_later_ones) {
    const through_the_cache buffered;
    // 64 MiB may wait in memory for the device: the failure of an early file comes up only while
    // later ones are being written.
    std::int64_t most_done = 0;
    auto [owner, what] = on_failing_device(512, [&](failing_device& device) {
        device.fill();
        most_done = 0;
        return failure_of([&] {
            generate_files(12, device.str(), "", 8, 8, "bin", [&](const batch_progress& p) {
                most_done = std::max(most_done, p.files_done);
                return true;
            });
        });
    });
    if (!owner->mounted)
        GTEST_SKIP() << "needs root, a loop device and mkfs.ext4 to make a failing device";
    if (!made(what))
        GTEST_SKIP() << not_made;
    failing_device& device = *owner;
    const ending end = ending_of(what);
    const std::string prefix = "Cannot write '" + device.str() + "/";
    ASSERT_EQ(end.lead.substr(0, prefix.size()), prefix) << what;
    const int stopped_at = std::stoi(end.lead.substr(prefix.size()));
    EXPECT_GT(most_done, stopped_at) << "later files were complete before the failure came up";
    EXPECT_TRUE(device_failure(end.lead.substr(end.lead.find("': ") + 3))) << what;
    // The batch ends at its failing file; each earlier one is safe or named, and none later stays.
    for (int number = 1; number <= 12; ++number) {
        const fs::path file = device.mount_point / (std::to_string(number) + ".bin");
        if (number > stopped_at) {
            EXPECT_FALSE(fs::exists(file)) << file;
        } else if (number < stopped_at && end.unsafe.count(file.string())) {
            EXPECT_TRUE(not_safe(end.unsafe.at(file.string()))) << file;
        }
    }
}

// A device that fails in the middle of the third file: ext4 aborts its journal at the first
// flush that then fails, and answers every later one with success although the files it
// created meanwhile were never committed. Once the device is back, every file the message did not
// name must be there, whole.
TEST(durability, after_the_device_fails_every_file_not_named_survives_a_remount) {
    auto [owner, what] = on_failing_device(128, [](failing_device& device) {
        device.fill(20);
        return failure_of([&] { generate_files(10, device.str(), "", 8, 8, "bin"); });
    });
    if (!owner->mounted)
        GTEST_SKIP() << "needs root, a loop device and mkfs.ext4 to make a failing device";
    if (!made(what))
        GTEST_SKIP() << not_made;
    failing_device& device = *owner;
    const ending end = ending_of(what);
    const std::string third = "Cannot write '" + device.str() + "/3.bin': ";
    ASSERT_EQ(end.lead.substr(0, third.size()), third) << what;
    EXPECT_TRUE(device_failure(end.lead.substr(third.size()))) << what;
    for (const auto& [path, reason] : end.unsafe)
        EXPECT_TRUE(not_safe(reason)) << path << ": " << reason;

    ASSERT_TRUE(device.come_back());
    for (int number = 1; number <= 10; ++number) {
        const fs::path file = device.mount_point / (std::to_string(number) + ".bin");
        if (number > 3) {
            EXPECT_FALSE(fs::exists(file)) << file;
        }
        if (number >= 3 || end.unsafe.count(file.string()))
            continue;
        ASSERT_TRUE(fs::exists(file)) << file << " is not named in: " << what;
        EXPECT_EQ(fs::file_size(file), 8 * megabyte) << file;
        EXPECT_TRUE(is_dense_zeros(file)) << file;
    }
}

// With few descriptors to spare, each file's folder is flushed as soon as the file holds its first
// piece, while the file is still being written, and the file is flushed in the next group: both
// flushes came before the device failed, so the file is safe, and the message must not name it.
TEST(durability, a_file_whose_folder_was_flushed_while_it_was_written_is_safe) {
    auto [owner, what] = on_failing_device(128, [](failing_device& device) {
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
    });
    if (!owner->mounted)
        GTEST_SKIP() << "needs root, a loop device and mkfs.ext4 to make a failing device";
    if (!made(what))
        GTEST_SKIP() << not_made;
    failing_device& device = *owner;
    // The third file, or the flush of its folder, meets the failure.
    const ending end = ending_of(what);
    ASSERT_NE(end.lead.find("'" + device.str() + "/3"), std::string::npos) << what;
    for (const char* safe : {"/1/f.bin", "/2/f.bin"})
        EXPECT_FALSE(end.unsafe.count(device.str() + safe)) << what;

    ASSERT_TRUE(device.come_back());
    for (const char* safe : {"1/f.bin", "2/f.bin"}) {
        EXPECT_EQ(fs::file_size(device.mount_point / safe), 8 * megabyte) << safe;
        EXPECT_TRUE(is_dense_zeros(device.mount_point / safe)) << safe;
    }
}

} // namespace

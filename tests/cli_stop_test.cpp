// Stops from outside, one rule: the first signal decides, the batch makes its complete files safe
// and removes the partial one, and the program then ends by that signal.
#include "cli_run.h"
#include "own_disk.h"
#include "temp_folder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t megabyte = 1'048'576;

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Whether the process has ended, its status left to be collected.
bool ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Reads the program's standard error until it holds text; false if the stream ends first.
bool read_until(spawned& cli, const std::string& text) {
    char buffer[4096];
    while (cli.err_text.find(text) == std::string::npos) {
        const ssize_t n = ::read(cli.err, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        cli.err_text.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// Waits until a signal sent to the process is no longer pending: taken by its handler. Two
// signals pending at once are delivered lowest first, whichever was sent first, as they may be on
// a busy machine that has not run the program in between.
void wait_until_taken(pid_t pid, int signal) {
    for (;; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line) && !line.starts_with("ShdPnd:")) {
        }
        if (!line.starts_with("ShdPnd:") ||
            (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) == 0)
            return;
    }
}

// Both signals come while the device holds a write of the third file, so that the batch can
// neither end nor get further meanwhile, however busy the machine: the program tells the second
// that it changes nothing and goes on making the complete files safe, and once the write goes on
// it ends by the first.
TEST(cli_stop, ends_by_the_first_signal_and_tells_a_second_that_it_changes_nothing) {
    const power_cut_disk disk({"--hold-after=10"});
    if (!disk.mounted)
        GTEST_SKIP() << "needs root and /dev/fuse, to mount tests/power_cut_fs";
    const std::string folder = disk.mount_point.string();
    spawned cli({"300", folder, "-s", "4", "-e", "bin"});
    while (!disk.write_held() && !ended(cli.pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(disk.write_held()) << "ended before the device held a write: " << cli.finish();
    ::kill(cli.pid, SIGTERM);
    wait_until_taken(cli.pid, SIGTERM);
    ::kill(cli.pid, SIGINT);
    wait_until_taken(cli.pid, SIGINT);
    EXPECT_TRUE(read_until(cli, "quelbrant-cli: still making ")) << cli.err_text;
    // Nothing looks into the folder meanwhile: the file system answers nothing else while it
    // holds a write.
    EXPECT_FALSE(ended(cli.pid)) << "ended while the device held a write of the batch";
    disk.release_write();

    EXPECT_EQ(cli.finish(), 128 + SIGTERM) << cli.err_text;
    EXPECT_TRUE(cli.signalled) << "ended by the signal, so that a calling shell stops too";
    EXPECT_TRUE(cli.err_text.starts_with("quelbrant-cli: still making ")) << cli.err_text;
    EXPECT_NE(cli.err_text.find("quelbrant-cli: Cancelled: "), std::string::npos) << cli.err_text;
    // The two before the held write, and the third only if that write was its last.
    const std::set<std::string> left = names_in(disk.mount_point);
    EXPECT_TRUE(left == (std::set<std::string>{"1.bin", "2.bin"}) ||
                left == (std::set<std::string>{"1.bin", "2.bin", "3.bin"}))
        << left.size() << " files";
    for (const auto& name : left)
        EXPECT_EQ(fs::file_size(disk.mount_point / name), 4 * megabyte) << name;
}

// Random batches stopped at random moments: every status is the signal's, or 0 after a printed
// success; every file left is whole and zero, and none is partial.
TEST(cli_stop, two_hundred_random_stops_leave_only_whole_files) {
    std::mt19937 random(std::random_device{}());
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int round = 0; round < 200; ++round) {
        temp_folder out;
        const int size = std::uniform_int_distribution(0, 3)(random);
        const int count = std::uniform_int_distribution(1, 40)(random);
        const int signal = signals[std::uniform_int_distribution(0, 2)(random)];
        spawned cli(
            {"--json", std::to_string(count), out.str(), "-s", std::to_string(size), "-e", "bin"});
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution(0, 150'000)(random)));
        ::kill(cli.pid, signal);
        const int status = cli.finish();
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << count << " x " << size
                                        << " MB, signal " << signal << ", " << cli.out_text);
        if (status == 0) {
            EXPECT_NE(cli.out_text.find("\"outcome\": \"success\""), std::string::npos);
        } else {
            EXPECT_EQ(status, 128 + signal) << cli.err_text;
        }
        EXPECT_TRUE(status == 0 || cli.signalled);
        if (status == 0) {
            EXPECT_EQ(out.names().size(), static_cast<std::size_t>(count));
        }
        for (const auto& name : out.names()) {
            EXPECT_EQ(fs::file_size(out.path / name), size * megabyte) << name;
            EXPECT_TRUE(is_dense_zeros(out.path / name)) << name;
        }
    }
}

} // namespace

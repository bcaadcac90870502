// Stops from outside, one rule: the first signal decides, the batch makes its complete files safe
// and removes the partial one, and the program then ends by that signal.
#include "cli_run.h"
#include "temp_folder.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t megabyte = 1'048'576;

void wait_for_files(const temp_folder& out, std::size_t count) {
    for (int tries = 0; tries < 2000 && out.names().size() < count; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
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

TEST(cli_stop, ends_by_the_first_signal_and_tells_a_second_that_it_changes_nothing) {
    temp_folder out;
    spawned cli({"300", out.str(), "-s", "4", "-e", "bin"});
    wait_for_files(out, 3);
    ::kill(cli.pid, SIGTERM);
    wait_until_taken(cli.pid, SIGTERM);
    ::kill(cli.pid, SIGINT);
    EXPECT_EQ(cli.finish(), 128 + SIGTERM) << cli.err_text;
    EXPECT_TRUE(cli.signalled) << "ended by the signal, so that a calling shell stops too";
    EXPECT_NE(cli.err_text.find("quelbrant-cli: Cancelled: "), std::string::npos) << cli.err_text;
    EXPECT_TRUE(cli.err_text.starts_with("quelbrant-cli: still making ")) << cli.err_text;
    for (const auto& name : out.names())
        EXPECT_EQ(fs::file_size(out.path / name), 4 * megabyte) << name;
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

// The pace against devices whose speed is made up, so that each row is the same on any machine.
#include "piece_pace.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using seconds = std::chrono::duration<double>;

// A device: how long it takes a piece, given how many bytes it has already taken.
struct device_case {
    const char* name;
    std::function<double(std::int64_t done, std::int64_t bytes)> takes;
    std::int64_t batch;           // bytes written in all
    double longest_allowed;       // seconds, for any one piece after the first `spared`
    int spared;                   // pieces the pace cannot foresee, as the one where speed drops
    std::int64_t size_at_the_end; // the piece size the pace settles on
};

constexpr std::int64_t mib = 1 << 20;
constexpr double mb_s = 1'000'000.0;

double steady(double rate, std::int64_t bytes) {
    return static_cast<double>(bytes) / rate;
}

const std::vector<device_case> devices = {
    {"fast_disk", [](auto, auto bytes) { return steady(1400 * mb_s, bytes); }, 512 * mib, 0.08, 0,
     piece_pace::largest},
    {"usb_stick_at_5_mb_s", [](auto, auto bytes) { return steady(5 * mb_s, bytes); }, 16 * mib,
     0.08, 0, 128 * 1024},
    // A throttle or a small cache lets the first half megabyte through at once.
    {"burst_then_5_mb_s",
     [](auto done, auto bytes) {
         return done + bytes <= mib / 2 ? steady(2000 * mb_s, bytes) : steady(5 * mb_s, bytes);
     },
     16 * mib, 0.08, 0, 128 * 1024},
    // No pace can know the first slow piece; the one after it must be short again.
    {"fast_then_slow_mid_way",
     [](auto done, auto bytes) {
         return done < 64 * mib ? steady(1400 * mb_s, bytes) : steady(5 * mb_s, bytes);
     },
     96 * mib, 0.08, 1, 128 * 1024},
};

TEST(piece_pace, keeps_each_piece_near_the_target_and_fast_disks_at_the_largest) {
    for (const device_case& row : devices) {
        SCOPED_TRACE(row.name);
        piece_pace pace;
        std::int64_t done = 0;
        double longest = 0;
        int slow_pieces = 0;
        while (done < row.batch) {
            const double took = row.takes(done, pace.size);
            if (took > row.longest_allowed)
                ++slow_pieces;
            longest = std::max(longest, took);
            done += pace.size;
            pace.took(pace.size, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     seconds(took)));
        }
        EXPECT_LE(slow_pieces, row.spared) << "the longest took " << longest << " s";
        EXPECT_EQ(pace.size, row.size_at_the_end);
    }
}

TEST(piece_pace, counts_what_was_waited_for_since_with_the_next_piece) {
    piece_pace pace;
    for (int i = 0; i < 100; ++i) {
        pace.waited = std::chrono::milliseconds(40);
        pace.took(pace.size, std::chrono::microseconds(100));
    }
    EXPECT_EQ(pace.size, piece_pace::smallest);
}

} // namespace

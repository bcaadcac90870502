// The pace against devices whose speed is made up, so that each row is the same on any machine.
#include "piece_pace.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using seconds = std::chrono::duration<double>;

// A device: how long it takes a piece, given how many bytes it has already taken.
struct device_case {
    const char* name;
    std::function<double(std::int64_t done, std::int64_t bytes)> takes;
    std::int64_t batch;     // bytes written in all
    double longest_allowed; // seconds, for any one piece after the first `spared`
    int spared;             // pieces the pace cannot foresee, as the one where speed drops
    std::int64_t settles_from, settles_to; // the piece sizes the pace settles between
};

constexpr std::int64_t mib = 1 << 20;
constexpr double mb_s = 1'000'000.0;

double steady(double rate, std::int64_t bytes) {
    return static_cast<double>(bytes) / rate;
}

// The throttled devices' clock, which each row's pieces move on, and the time a piece takes
// that the throttle lets through at the start of the given tenth of a second.
double throttle_clock = 0;

double until_tenth(double tenth) {
    const double until = std::max(throttle_clock, tenth * 0.1) + 0.0001;
    const double took = until - throttle_clock;
    throttle_clock = until;
    return took;
}

double tenths(std::int64_t done, std::int64_t bytes) {
    if (done == 0)
        throttle_clock = 0;
    constexpr double per_tenth = mib / 2;
    return until_tenth(std::ceil(static_cast<double>(done + bytes) / per_tenth) - 1);
}

double requests_in_tenths(std::int64_t done, std::int64_t) {
    static int requests = 0;
    if (done == 0)
        throttle_clock = 0, requests = 0;
    return until_tenth(std::floor(requests++ / 3.0));
}

const std::vector<device_case> devices = {
    {"fast_disk", [](auto, auto bytes) { return steady(1400 * mb_s, bytes); }, 512 * mib, 0.08, 0,
     piece_pace::largest, piece_pace::largest},
    {"usb_stick_at_5_mb_s", [](auto, auto bytes) { return steady(5 * mb_s, bytes); }, 16 * mib,
     0.08, 0, 128 * 1024, 256 * 1024},
    // A throttle or a small cache lets the first half megabyte through at once.
    {"burst_then_5_mb_s",
     [](auto done, auto bytes) {
         return done + bytes <= mib / 2 ? steady(2000 * mb_s, bytes) : steady(5 * mb_s, bytes);
     },
     16 * mib, 0.08, 0, 128 * 1024, 256 * 1024},
    // A throttle that lets half a megabyte through in each tenth of a second, and holds back a
    // piece that does not fit until a tenth that has room for it, as Linux's block throttle does.
    {"throttled_in_tenths_to_5_mb_s", [](auto done, auto bytes) { return tenths(done, bytes); },
     16 * mib, 0.11, 0, 64 * 1024, 256 * 1024},
    // A throttle that lets three requests through in each tenth of a second, whatever their size.
    {"throttled_in_tenths_to_33_writes_a_second",
     [](auto done, auto bytes) { return requests_in_tenths(done, bytes); }, 64 * mib, 0.11, 0,
     piece_pace::largest, piece_pace::largest},
    // Every request takes 30 ms, whatever its size, as on a device held to 33 writes a second.
    {"latency_bound", [](auto, auto bytes) { return 0.03 + steady(1400 * mb_s, bytes); }, 64 * mib,
     0.08, 0, piece_pace::largest, piece_pace::largest},
    // No pace can know the first slow piece; the one after it must be short again.
    {"fast_then_slow_mid_way",
     [](auto done, auto bytes) {
         return done < 64 * mib ? steady(1400 * mb_s, bytes) : steady(5 * mb_s, bytes);
     },
     96 * mib, 0.08, 1, 128 * 1024, 256 * 1024},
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
        EXPECT_GE(pace.size, row.settles_from);
        EXPECT_LE(pace.size, row.settles_to);
    }
}

TEST(piece_pace, counts_the_wait_for_write_back_as_the_piece_s_own_time) {
    piece_pace pace;
    for (int i = 0; i < 100; ++i)
        pace.took(pace.size, std::chrono::microseconds(100), std::chrono::milliseconds(40));
    EXPECT_EQ(pace.size, piece_pace::smallest);
}

} // namespace

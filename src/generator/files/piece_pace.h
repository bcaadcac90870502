// How many bytes to write, or to wait for, in one go, from how fast the device has lately taken
// them, so that a batch calls back about every 40 ms on any device: a USB stick of a few MB/s
// then still answers Cancel at once, and a fast disk gets pieces of 4 MiB. Only the device's own
// time counts: what the caller does with each callback, as a window that paints, does not.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

struct piece_pace {
    // Whole multiples of 64 KiB, as writes around the cache need on every system; larger pieces
    // gain no speed (see bench/piece_sweep).
    static constexpr std::int64_t smallest = 64 * 1024, largest = 4 << 20;
    static constexpr std::chrono::milliseconds target{40};

    // Bytes a second lately: what the device took over about the last quarter of a second, so
    // that a throttled device, which lets a burst through at once and then holds the next piece
    // back, counts at its true speed. It starts low, grows only once the device has been timed
    // for a while, and then at most doubles from one piece to the next, so that neither a slow
    // device's first pieces nor a burst its cache takes at once make a piece that takes it more
    // than about twice the target.
    double rate = smallest / std::chrono::duration<double>(target).count();
    std::int64_t size = smallest;
    // Time spent waiting for the device since the last piece was written, which the next one's
    // write is told with.
    std::chrono::steady_clock::duration waited{};

    // Told that `bytes` took `time`, besides what was waited since.
    void took(std::int64_t bytes, std::chrono::steady_clock::duration time) {
        const double seconds = std::chrono::duration<double>(time + waited).count();
        waited = {};
        const double kept = std::exp(-seconds / recent);
        recent_bytes = recent_bytes * kept + static_cast<double>(bytes);
        recent_seconds = recent_seconds * kept + seconds;
        const double measured = recent_seconds > 0 ? recent_bytes / recent_seconds : 2 * rate;
        rate = std::min(measured, recent_seconds < timed ? rate : 2 * rate);
        const double fits = rate * std::chrono::duration<double>(target).count();
        size = smallest;
        while (size < largest && static_cast<double>(2 * size) <= fits)
            size *= 2;
    }

  private:
    static constexpr double recent = 0.25; // seconds
    static constexpr double timed = 0.01;  // seconds of the device's time before pieces grow
    double recent_bytes = 0, recent_seconds = 0;
};

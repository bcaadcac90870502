// How many bytes to write, or to wait for, in one go, from how long the device has lately taken,
// so that a batch calls back about every 40 ms on any device: a USB stick of a few MB/s then
// still answers Cancel at once, and a fast disk gets pieces of 4 MiB. Only the device's own time
// counts: what the caller does with each callback, as a window that paints, does not.
#pragma once

#include "new_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

struct piece_pace {
    // Whole multiples of 64 KiB, as writes around the cache need on every system.
    static constexpr std::int64_t smallest = 64 * 1024, largest = largest_piece;
    static constexpr std::chrono::milliseconds target{40};

    std::int64_t size = smallest;

    // Told that the last piece, of `bytes`, took `writing` to write and `waiting` for the
    // write-back it made due: through the cache a write is a copy, and the device's time shows
    // only in the wait.
    // - One that took less than the target doubles the next: a device whose every request takes
    //   about the same time, as one far away or held to so many writes a second, takes a larger
    //   piece nearly as fast.
    // - The next is at most what the device took lately, over about a tenth of a second, in
    //   twice the target: a device that slows down mid-way gets small pieces at once, and a
    //   throttle that now and then holds a piece back for a while counts at its true speed.
    // - Pieces grow only once the device has been timed for a while, so that the first pieces,
    //   which a cache or a throttle may take at once, set no pace the device cannot keep.
    void took(std::int64_t bytes, std::chrono::steady_clock::duration writing,
              std::chrono::steady_clock::duration waiting = {}) {
        const double spent = std::chrono::duration<double>(writing + waiting).count();
        timed += spent;
        const double kept = std::exp(-spent / recent);
        recent_bytes = recent_bytes * kept + static_cast<double>(bytes);
        recent_seconds = recent_seconds * kept + spent;
        const double lately = recent_bytes / std::max(recent_seconds, 1e-9) * 2 * goal;
        std::int64_t next = spent < goal && timed >= before_growing ? 2 * size : size;
        next = std::min({next, static_cast<std::int64_t>(lately), largest});
        size = smallest;
        while (2 * size <= next)
            size *= 2;
    }

  private:
    static constexpr double goal = std::chrono::duration<double>(target).count();
    static constexpr double recent = 0.1, before_growing = 0.01; // seconds
    double timed = 0, recent_bytes = 0, recent_seconds = 0;
};

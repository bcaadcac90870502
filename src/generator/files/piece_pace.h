// How large a piece of zeros to write next, from how long the device took over the last one (its
// write, and the wait for its write-back where the batch waited), so that a batch calls back
// about every 50 ms on any device: a USB stick of a few MB/s then still answers Cancel at once,
// and a fast disk gets pieces of 4 MiB. What the caller does with each callback, as a window
// that paints, is not the device's time and does not count.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

struct piece_pace {
    // Whole multiples of 64 KiB, as writes around the cache need on every system; larger pieces
    // gain no speed (see bench/piece_sweep).
    static constexpr std::int64_t smallest = 64 * 1024, largest = 4 << 20;
    static constexpr std::chrono::milliseconds target{50};

    // A batch starts small and doubles while pieces are quick, so that a slow device never gets
    // one that takes seconds.
    std::int64_t size = smallest;

    // Time spent waiting for the device since the last piece was written.
    std::chrono::steady_clock::duration waited{};

    // Told how long the write of the piece just written took.
    void took(std::chrono::steady_clock::duration write) {
        auto time = write + waited;
        waited = {};
        if (time < target / 2) {
            size = std::min(largest, size * 2);
            return;
        }
        for (; size > smallest && time > target; time /= 2)
            size /= 2;
    }
};

// The batch's draws of extensions and sizes, replayable from a seed on every platform and standard
// library.
#pragma once

#include <cstdint>
#include <random>

// A seed from the system's entropy, for a batch that was given none.
std::uint64_t fresh_seed();

// Uniform whole numbers from std::mt19937_64 seeded with the seed, whose output the C++ standard
// fixes. The draw over a range is written out here, since the standard leaves
// std::uniform_int_distribution's to each library: this one is libstdc++'s (Lemire's, with
// rejection), so a batch draws what it drew when the range was given to that distribution.
class seeded_draws {
  public:
    explicit seeded_draws(std::uint64_t seed) : engine_(seed) {}

    // One of the count numbers 0 to count - 1; count is at least 1.
    std::uint64_t below(std::uint64_t count);
    // A number from low to high, both included; low is at most high.
    std::int64_t between(std::int64_t low, std::int64_t high);

  private:
    std::mt19937_64 engine_;
};

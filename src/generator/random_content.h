// Bytes that no compressor shrinks and no two files share, the same from the same seed on every
// platform: the content of a batch that asks for random content.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// File `number` of the batch seeded with `seed`: xoshiro256** in eight lanes, each seeded by
// splitmix64 from the seed and the number, its 64-bit outputs taken in turn, lane by lane, as
// little-endian bytes. Eight lanes let the compiler keep them in vector registers, and the byte
// order is fixed so that a big-endian machine writes the same files.
class random_content {
  public:
    random_content(std::uint64_t seed, std::int64_t number);

    // The next bytes of the file, in multiples of 64 bytes but for the file's very end.
    void fill(char* out, std::size_t bytes);

  private:
    static constexpr std::size_t lanes = 8;
    void step(std::array<std::uint64_t, lanes>& out);

    std::array<std::array<std::uint64_t, lanes>, 4> state_{}; // [word][lane]
};

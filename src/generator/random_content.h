// Bytes that no compressor shrinks and no two files share, the same from the same seed on every
// platform: the content of a batch that asks for random content.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// File `number` of the batch seeded with `seed`, in blocks of 64 KiB, each made on its own so that
// any piece on the grid can be made ahead of its turn: xoshiro256** in eight lanes, seeded by
// splitmix64 from the seed, the number and the block's place, its 64-bit outputs taken in turn,
// lane by lane, as little-endian bytes. Eight lanes let the compiler keep them in vector
// registers, and the byte order is fixed so that a big-endian machine writes the same files.
class random_content {
  public:
    static constexpr std::int64_t block = 64 * 1024;

    random_content(std::uint64_t seed, std::int64_t number);

    // The file's bytes from offset, a whole number of blocks, on.
    void fill(std::int64_t offset, char* out, std::size_t bytes) const;

  private:
    static constexpr std::size_t lanes = 8;
    using words = std::array<std::uint64_t, lanes>;
    void fill_block(std::int64_t index, char* out, std::size_t bytes) const;

    std::uint64_t key_;
};

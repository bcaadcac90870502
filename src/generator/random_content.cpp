/*
 * Makes any block of a file's random bytes directly from its place, with no need for the blocks
 * before it. The constructor mixes seed and number into a key; fill() cuts the request into
 * blocks, and fill_block() seeds eight generators from the key and the block's index, then
 * interleaves their outputs. Nothing is changed after construction, so the same request gives the
 * same bytes on whichever thread it runs.
 */
#include "random_content.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Advances the caller's state, so repeated calls yield a sequence. Each step can be undone, so
// different states give different results.
std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

void store_little_endian(char* out, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &word, sizeof word);
    } else {
        for (std::size_t i = 0; i < sizeof word; ++i)
            out[i] = static_cast<char>(word >> (8 * i));
    }
}

} // namespace

random_content::random_content(std::uint64_t seed, std::int64_t number) {
    // Multiplying by an odd number is one-to-one, so no two numbers of a batch start alike.
    std::uint64_t mixer = seed ^ (static_cast<std::uint64_t>(number) * 0xd1342543de82ef95);
    key_ = splitmix64(mixer);
}

void random_content::fill(std::int64_t offset, char* out, std::size_t bytes) const {
    // The division drops a remainder, hence the need for whole blocks: offset 131072 starts at
    // index 2.
    for (std::int64_t index = offset / block; bytes > 0; ++index) {
        const std::size_t length = std::min(bytes, static_cast<std::size_t>(block));
        fill_block(index, out, length);
        out += length;
        bytes -= length;
    }
}

void random_content::fill_block(std::int64_t index, char* out, std::size_t bytes) const {
    std::array<words, 4> state; // [word][lane]
    std::uint64_t mixer = key_ ^ (static_cast<std::uint64_t>(index) * 0x9fb21c651e98df25);
    for (std::size_t lane = 0; lane < lanes; ++lane)
        for (auto& word : state)
            word[lane] = splitmix64(mixer);
    auto& [s0, s1, s2, s3] = state;
    constexpr std::size_t step = lanes * sizeof(std::uint64_t);
    char last[step];
    for (std::size_t at = 0; at < bytes; at += step) {
        // The final partial step goes through a spare buffer, so nothing is written past the end:
        // of 100 bytes, the last 36 are copied from it. A shorter request thus gets the start of
        // the longer one.
        char* to = bytes - at >= step ? out + at : last;
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            // The multiplies by 5 and 9 as shifts and adds, which vectors have.
            const std::uint64_t five = (s1[lane] << 2) + s1[lane];
            const std::uint64_t r = std::rotl(five, 7);
            store_little_endian(to + lane * sizeof(std::uint64_t), (r << 3) + r);
            // Taken before s1 changes below; the updates depend on this order.
            const std::uint64_t t = s1[lane] << 17;
            s2[lane] ^= s0[lane];
            s3[lane] ^= s1[lane];
            s1[lane] ^= s2[lane];
            s0[lane] ^= s3[lane];
            s2[lane] ^= t;
            s3[lane] = std::rotl(s3[lane], 45);
        }
        if (to == last)
            std::memcpy(out + at, last, bytes - at);
    }
}

#include "random_content.h"

#include <bit>
#include <cstring>

namespace {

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
    for (std::size_t lane = 0; lane < lanes; ++lane)
        for (auto& word : state_)
            word[lane] = splitmix64(mixer);
}

void random_content::step(std::array<std::uint64_t, lanes>& out) {
    auto& [s0, s1, s2, s3] = state_;
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        const std::uint64_t five = (s1[lane] << 2) + s1[lane];
        const std::uint64_t r = std::rotl(five, 7);
        out[lane] = (r << 3) + r; // the multiplies by 5 and 9 as shifts, which vectors have
        const std::uint64_t t = s1[lane] << 17;
        s2[lane] ^= s0[lane];
        s3[lane] ^= s1[lane];
        s1[lane] ^= s2[lane];
        s0[lane] ^= s3[lane];
        s2[lane] ^= t;
        s3[lane] = std::rotl(s3[lane], 45);
    }
}

void random_content::fill(char* out, std::size_t bytes) {
    constexpr std::size_t block = lanes * sizeof(std::uint64_t);
    std::array<std::uint64_t, lanes> words;
    for (; bytes >= block; bytes -= block, out += block) {
        step(words);
        for (std::size_t lane = 0; lane < lanes; ++lane)
            store_little_endian(out + lane * sizeof(std::uint64_t), words[lane]);
    }
    if (bytes == 0)
        return;
    char last[block];
    step(words);
    for (std::size_t lane = 0; lane < lanes; ++lane)
        store_little_endian(last + lane * sizeof(std::uint64_t), words[lane]);
    std::memcpy(out, last, bytes);
}

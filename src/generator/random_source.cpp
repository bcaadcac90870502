#include "random_source.h"

namespace {

// The 128-bit product of two 64-bit numbers, from 32-bit halves, as every compiler has them.
struct wide {
    std::uint64_t high, low;
};
wide multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a_lo = a & 0xffffffff, a_hi = a >> 32, b_lo = b & 0xffffffff,
                        b_hi = b >> 32;
    const std::uint64_t lo_lo = a_lo * b_lo, hi_lo = a_hi * b_lo, lo_hi = a_lo * b_hi,
                        hi_hi = a_hi * b_hi;
    const std::uint64_t middle = (lo_lo >> 32) + (hi_lo & 0xffffffff) + lo_hi;
    return {hi_hi + (hi_lo >> 32) + (middle >> 32), (middle << 32) | (lo_lo & 0xffffffff)};
}

} // namespace

std::uint64_t fresh_seed() {
    std::random_device entropy;
    return (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
}

std::uint64_t seeded_draws::below(std::uint64_t count) {
    wide product = multiply(engine_(), count);
    if (product.low < count) {
        // The low words below this would make some results one draw likelier than others.
        const std::uint64_t threshold = (0 - count) % count;
        while (product.low < threshold)
            product = multiply(engine_(), count);
    }
    return product.high;
}

std::int64_t seeded_draws::between(std::int64_t low, std::int64_t high) {
    const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    const std::uint64_t offset = span == UINT64_MAX ? engine_() : below(span + 1);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + offset);
}

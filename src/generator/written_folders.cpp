/*
 * Packs each folder into three variable-length numbers and unpacks them again. add() writes the
 * ordinal's step from last_, the volume's place in volumes_ and the index's signed step;
 * reader::next() reads them back in that order onto the folder before. last_ carries over from
 * chunk to chunk, so reading has to begin at the first chunk.
 */
#include "written_folders.h"

#include <algorithm>

namespace {

constexpr std::size_t chunk_size = 64 * 1024;
// Three numbers of 64 bits, 7 bits to a byte.
constexpr std::size_t largest_folder = 3 * 10;

// The subtraction wraps, so a lower index works too: one up packs as 2, one down as 1, and small
// steps either way stay short.
std::uint64_t zigzag(std::uint64_t now, std::uint64_t before) {
    const auto difference = static_cast<std::int64_t>(now - before);
    return (static_cast<std::uint64_t>(difference) << 1) ^
           static_cast<std::uint64_t>(difference >> 63);
}

std::uint64_t unzigzag(std::uint64_t packed, std::uint64_t before) {
    return before + ((packed >> 1) ^ (~(packed & 1) + 1));
}

} // namespace

void written_folders::add(std::int64_t ordinal, const file_identity& identity) {
    // Room for the largest folder is required beforehand, so no folder is split and the reserved
    // buffer never moves.
    if (chunks_.empty() || chunks_.back().size() + largest_folder > chunk_size) {
        chunks_.emplace_back();
        chunks_.back().reserve(chunk_size);
    }
    auto volume = std::find(volumes_.begin(), volumes_.end(), identity.volume);
    if (volume == volumes_.end())
        volume = volumes_.insert(volumes_.end(), identity.volume);
    put(static_cast<std::uint64_t>(ordinal - last_.ordinal));
    put(static_cast<std::uint64_t>(volume - volumes_.begin()));
    put(zigzag(identity.index, last_.identity.index));
    last_ = {ordinal, identity};
}

void written_folders::put(std::uint64_t number) {
    // The high bit marks that more follows: 300 becomes 0xAC, 0x02.
    for (; number >= 0x80; number >>= 7)
        chunks_.back().push_back(static_cast<std::uint8_t>(number | 0x80));
    chunks_.back().push_back(static_cast<std::uint8_t>(number));
}

std::uint64_t written_folders::reader::number() {
    std::uint64_t number = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = *at++;
        number |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (byte < 0x80)
            return number;
    }
}

written_folders::folder written_folders::reader::next(const folder& before,
                                                      const std::vector<std::uint64_t>& volumes) {
    const auto ordinal = before.ordinal + static_cast<std::int64_t>(number());
    const std::uint64_t volume = volumes[number()];
    // Braces evaluate left to right, but the volume's number must already have been read.
    return {ordinal, {volume, unzigzag(number(), before.identity.index)}};
}

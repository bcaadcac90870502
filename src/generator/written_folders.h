// The folders a batch wrote into, kept for the end's check of where their paths lead: of each
// only its identity and the ordinal of the first file written into it, from which the pattern
// names it again, packed so that a batch of millions of folders keeps a few bytes of each.
#pragma once

#include "new_file.h"

#include <cstdint>
#include <vector>

class written_folders {
  public:
    // The folder of the file of that ordinal, the first written into it since it was opened; the
    // ordinals come in increasing order.
    void add(std::int64_t ordinal, const file_identity& identity);

    struct folder {
        std::int64_t ordinal;
        file_identity identity;
    };
    // Calls each(folder) for every folder added, in order.
    template <typename Each>
    void for_each(const Each& each) const {
        folder at{0, {}};
        for (const std::vector<std::uint8_t>& chunk : chunks_)
            for (reader read{chunk.data()}; read.at != chunk.data() + chunk.size();) {
                at = read.next(at, volumes_);
                each(at);
            }
    }

  private:
    // Each folder as differences from the one before: the ordinal's, the volume's place in
    // volumes_, and the index's, zigzagged, each in 7-bit groups.
    struct reader {
        const std::uint8_t* at;
        std::uint64_t number();
        folder next(const folder& before, const std::vector<std::uint64_t>& volumes);
    };
    void put(std::uint64_t number);

    // In chunks of a fixed size, none of which splits a folder: a single buffer that doubled as it
    // grew would take three times its size in the moment it moves.
    std::vector<std::vector<std::uint8_t>> chunks_;
    std::vector<std::uint64_t> volumes_;
    folder last_{0, {}};
};

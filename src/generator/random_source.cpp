#include "random_source.h"

#include <array>

std::mt19937_64& random_engine() {
    static std::mt19937_64 engine = [] {
        std::random_device entropy;
        std::array<std::random_device::result_type, 8> words;
        for (auto& word : words)
            word = entropy();
        std::seed_seq seed(words.begin(), words.end());
        return std::mt19937_64(seed);
    }();
    return engine;
}

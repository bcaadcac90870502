// Feeds arbitrary patterns and numbers to the name formatting: a name or a pattern error, never
// a crash, a stray exception or an unbounded allocation.
#include "generator.h"
#include "name_pattern.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first eight bytes are the file's number, the rest is the pattern.
    std::int64_t number = 0;
    const std::size_t number_size = std::min(size, sizeof number);
    std::memcpy(&number, data, number_size);
    const std::string pattern(reinterpret_cast<const char*>(data) + number_size,
                              size - number_size);
    try {
        const std::string name = base_name(pattern, number);
        // Without a plain {i}, the pattern is literal and the number is appended.
        if (pattern.find("{i}") == std::string::npos && name != pattern + std::to_string(number))
            std::abort();
    } catch (const generate_error& e) {
        if (std::string_view(e.what()).rfind("The file name pattern '", 0) != 0)
            std::abort();
    }
    return 0;
}

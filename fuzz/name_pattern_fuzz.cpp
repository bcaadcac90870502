// Feeds arbitrary patterns and numbers to the name formatting: a name or a pattern error, never
// a crash, a stray exception, an unbounded allocation or a name that is no UTF-8.
#include "generator.h"
#include "name_pattern.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Whether text is well-formed UTF-8: no stray or missing continuation bytes, no overlong forms,
// no surrogates, nothing past U+10FFFF.
bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80       ? 1
                                   : lead >> 5 == 6  ? 2
                                   : lead >> 4 == 14 ? 3
                                   : lead >> 3 == 30 ? 4
                                                     : 0;
        if (length == 0 || at + length > text.size())
            return false;
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if (next >> 6 != 2)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        at += length;
    }
    return true;
}

} // namespace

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
        // Fields add digits, fills from the pattern and characters of code points, all of them
        // UTF-8, so a pattern in UTF-8 gives a name in UTF-8.
        if (is_utf8(pattern) && !is_utf8(name))
            std::abort();
    } catch (const generate_error& e) {
        if (std::string_view(e.what()).rfind("The file name pattern '", 0) != 0)
            std::abort();
        // A message quotes the pattern and at most one field of it, each shortened to 1,000
        // characters of at most four bytes, or two for a NUL spelled out: whatever the bytes, a
        // message stays small.
        if (std::strlen(e.what()) > 2 * 1000 * 4 + 500)
            std::abort();
    }
    return 0;
}

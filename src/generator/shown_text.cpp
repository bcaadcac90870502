#include "shown_text.h"

#include <algorithm>
#include <cstddef>
#include <fmt/format.h>

namespace {

constexpr std::size_t max_shown = 1000;
constexpr std::string_view ellipsis = "\u2026";

// How many bytes the character at `at` takes; a byte that is no part of well-formed UTF-8 counts
// as one character of its own, so that text that is no UTF-8 is counted by its bytes.
std::size_t character_length(std::string_view text, std::size_t at) {
    return std::max<std::size_t>(utf8_length(text, at), 1);
}

// Where the character after the first `count` characters of text starts.
std::size_t after_characters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size() && seen < count; ++seen)
        at += character_length(text, at);
    return at;
}

std::string spell_nuls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        out += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
    return out;
}

} // namespace

std::size_t utf8_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(text[at + i]);
    };
    const unsigned char lead = byte(0);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC2 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
    if (length <= 1)
        return length;
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    const unsigned char second = byte(1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

std::string shown_text(std::string_view text) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); at += character_length(text, at))
        ++characters;
    if (characters <= max_shown)
        return spell_nuls(text);
    const std::size_t head = max_shown / 2, tail = max_shown - head - 1;
    return spell_nuls(text.substr(0, after_characters(text, head))) + std::string(ellipsis) +
           spell_nuls(text.substr(after_characters(text, characters - tail)));
}

std::string shown_size(std::int64_t bytes) {
    constexpr std::int64_t megabyte = 1'048'576;
    if (bytes % megabyte == 0)
        return fmt::format("{} MB", bytes / megabyte);
    return fmt::format("{} bytes", bytes);
}

size_unit unit_for(std::int64_t bytes) {
    if (bytes % 1'048'576 == 0)
        return {1'048'576, "MB"};
    if (bytes < 1024)
        return {1, "bytes"};
    if (bytes < 1'048'576)
        return {1024, "KiB"};
    return {1'048'576, "MB"};
}

#include "shown_text.h"

#include <cstddef>

namespace {

constexpr std::size_t max_shown = 1000;
constexpr std::string_view ellipsis = "\u2026";

bool starts_character(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

// Where the character after the first `count` characters of text starts.
std::size_t after_characters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at)
        if (starts_character(text[at]) && seen++ == count)
            break;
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

std::string shown_text(std::string_view text) {
    std::size_t characters = 0;
    for (char c : text)
        characters += starts_character(c) ? 1 : 0;
    if (characters <= max_shown)
        return spell_nuls(text);
    const std::size_t head = max_shown / 2, tail = max_shown - head - 1;
    return spell_nuls(text.substr(0, after_characters(text, head))) + std::string(ellipsis) +
           spell_nuls(text.substr(after_characters(text, characters - tail)));
}

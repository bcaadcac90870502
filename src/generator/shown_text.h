// Text and sizes as a message quotes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text with every NUL spelled out as \0, since what() is read up to the first NUL; a text of
// more than 1,000 characters keeps its first and last ones, with "…" in place of the middle, so
// that a huge pattern or path does not make a huge message box. Each byte that is no part of a
// well-formed UTF-8 character counts as a character of its own, and no character is ever split.
std::string shown_text(std::string_view text);

// How many bytes the character at `at` takes when it is well-formed UTF-8: no stray or missing
// continuation bytes, no overlong form, no surrogate, nothing beyond U+10FFFF; 0 for any other
// byte.
std::size_t utf8_length(std::string_view text, std::size_t at);

// A size as messages give it: whole megabytes as the form gives them, any other in bytes.
std::string shown_size(std::int64_t bytes);

// The unit a size reads best in, for a summary or a progress: megabytes of 1,048,576 bytes, as the
// form counts them, for whole ones and from one on; below, KiB, or bytes below a kibibyte.
struct size_unit {
    double bytes;
    const char* name;
};
size_unit unit_for(std::int64_t bytes);

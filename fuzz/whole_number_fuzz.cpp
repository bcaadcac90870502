// Checks the form's number parsing against a plain reference on arbitrary texts: the same value
// or the same kind of error, never a crash.
#include "whole_number.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

enum class outcome { value, not_whole, too_large };

bool white(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// White space around an optional sign and at least one decimal digit; anything else is not a
// whole number, and a whole number beyond 64 bits is too large.
outcome reference(std::string_view text, std::int64_t& value) {
    while (!text.empty() && white(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && white(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return outcome::not_whole;
    // Capped at 2^64, which is out of range with either sign.
    const __int128 cap = static_cast<__int128>(1) << 64;
    __int128 magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return outcome::not_whole;
        magnitude = std::min(magnitude * 10 + (c - '0'), cap);
    }
    const __int128 signed_value = negative ? -magnitude : magnitude;
    if (signed_value > INT64_MAX || signed_value < INT64_MIN)
        return outcome::too_large;
    value = static_cast<std::int64_t>(signed_value);
    return outcome::value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::int64_t expected = 0;
    const outcome want = reference(text, expected);
    std::string quoted;
    for (char c : text)
        quoted += c == '\0' ? std::string("\\0") : std::string(1, c);
    // A text longer than a message quotes is cut in its middle; its ends still stand. A message
    // counts each stray byte as a character of its own, so a text is cut for sure beyond 1,000
    // characters by its lead bytes, never within 1,000 bytes, and may be either way between.
    const bool must_shorten =
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }) > 1000;
    const bool may_shorten = text.size() > 1000;
    try {
        const std::int64_t got = parse_whole_number("Field", text);
        if (want != outcome::value || got != expected)
            std::abort();
    } catch (const number_error& e) {
        const std::string_view what = e.what();
        const std::string verdict =
            std::string("' is ") +
            (want == outcome::too_large ? "too large." : "not a whole number.");
        if (want == outcome::value || !what.starts_with("Field: '") || !what.ends_with(verdict))
            std::abort();
        const std::string_view shown = what.substr(8, what.size() - 8 - verdict.size());
        const bool shortened = shown != quoted;
        if (shortened ? !may_shorten || shown.find("\u2026") == shown.npos ||
                            !quoted.starts_with(shown.substr(0, 100)) ||
                            !quoted.ends_with(shown.substr(shown.size() - 100))
                      : must_shorten)
            std::abort();
    }
    return 0;
}

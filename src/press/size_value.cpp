/*
 * Reads a size such as "10KB" into bytes, together with the unit it was given in. parse_size
 * splits the text after its last digit, looks the rest up in the table of units, and multiplies.
 * Whatever fails on the way is thrown as a number_error that names the field. common_unit then
 * relates two sizes already read.
 */
#include "size_value.h"

#include "shown_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fmt/format.h>
#include <limits>
#include <numeric>
#include <utility>

namespace {

constexpr std::int64_t kibi = 1024, kilo = 1000;

// The whole suffix must equal a key, so "k" is 1024 but "kb" is 1000. Keys stay in lower case, as
// the suffix is lowered before the search.
constexpr std::array<std::pair<std::string_view, std::int64_t>, 13> units = {{
    {"b", 1},
    {"k", kibi},
    {"m", kibi* kibi},
    {"g", kibi* kibi* kibi},
    {"t", kibi* kibi* kibi* kibi},
    {"kib", kibi},
    {"mib", kibi* kibi},
    {"gib", kibi* kibi* kibi},
    {"tib", kibi* kibi* kibi* kibi},
    {"kb", kilo},
    {"mb", kilo* kilo},
    {"gb", kilo* kilo* kilo},
    {"tb", kilo* kilo* kilo* kilo},
}};

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast matters for bytes above 127, as in UTF-8 text: a negative char is undefined for
    // tolower.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// An optional sign and digits, with white space around them.
bool is_whole_number(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string_view::npos)
        return false;
    text.remove_prefix(first + (text[first] == '+' || text[first] == '-' ? 1 : 0));
    // When only white space is left after a sign, npos + 1 wraps to 0 and everything is removed,
    // so a lone sign is no number.
    text.remove_suffix(text.size() -
                       std::min(text.size(), text.find_last_not_of(" \t\n\v\f\r") + 1));
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

size_value parse_size(std::string_view field, const std::string& text) {
    const auto not_a_size = [&] {
        return number_error(fmt::format("{}: '{}' is not a size: give a whole number, with K, M, "
                                        "G or T (powers of 1024), KB, MB, GB or TB (powers of "
                                        "1000), or B for bytes.",
                                        field, shown_text(text)));
    };
    const auto end = text.find_last_not_of(" \t\n\v\f\r");
    // For "10KB " this is 2 and the suffix "kb". Without a digit npos + 1 gives 0, and the whole
    // text is the suffix.
    const auto digits_end = end == std::string::npos ? 0 : text.find_last_of("0123456789", end) + 1;
    const std::string suffix =
        end == std::string::npos
            ? ""
            : lower(std::string_view(text).substr(digits_end, end + 1 - digits_end));
    std::int64_t unit = 1'048'576;
    if (!suffix.empty()) {
        const auto known = std::find_if(units.begin(), units.end(),
                                        [&](const auto& named) { return named.first == suffix; });
        if (known == units.end())
            throw not_a_size();
        unit = known->second;
    }
    const auto too_large = [&] {
        return number_error(fmt::format("{}: '{}' is too large.", field, shown_text(text)));
    };
    std::int64_t number = 0;
    try {
        number = parse_whole_number(field, text.substr(0, digits_end));
    } catch (const number_error&) {
        // Digits alone fail only for being beyond 64 bits.
        if (is_whole_number(text.substr(0, digits_end)))
            throw too_large();
        throw not_a_size();
    }
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    // Dividing first keeps the product below from overflowing: with K, 9,007,199,254,740,991 is
    // the largest number that passes.
    if (number > most / unit || number < -(most / unit))
        throw too_large();
    return {number * unit, unit};
}

// Both sizes are whole multiples of the result: KB and KiB give 8, the greatest common divisor of
// 1000 and 1024.
std::int64_t common_unit(const size_value& a, const size_value& b) {
    return std::gcd(a.unit, b.unit);
}

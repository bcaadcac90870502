#include "whole_number.h"

#include "shown_text.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>

namespace {

constexpr std::string_view white_space = " \t\n\v\f\r";

} // namespace

std::int64_t parse_whole_number(std::string_view field, const std::string& text) {
    std::string_view digits = text;
    digits.remove_prefix(std::min(digits.find_first_not_of(white_space), digits.size()));
    digits.remove_suffix(digits.size() - (digits.find_last_not_of(white_space) + 1));
    // from_chars takes a minus but not a plus, and a plus followed by a minus must still fail.
    if (digits.starts_with('+') && !digits.substr(1).starts_with('-'))
        digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Text after the digits makes it no number at all, however many digits came first.
    if (digits.empty() || end != digits.data() + digits.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range))
        throw number_error(fmt::format("{}: '{}' is not a whole number.", field, shown_text(text)));
    if (error == std::errc::result_out_of_range)
        throw number_error(fmt::format("{}: '{}' is too large.", field, shown_text(text)));
    return value;
}

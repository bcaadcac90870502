// Reads a form field as a signed base-10 whole number.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A field that is not a whole number, or one beyond 64 bits; what() names the field and its text.
struct number_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Takes an optional sign and decimal digits, with white space allowed around them and nothing else.
std::int64_t parse_whole_number(std::string_view field, const std::string& text);

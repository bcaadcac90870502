// Reads a size as a command line takes it: a whole number with an optional unit.
#pragma once

#include "whole_number.h"

#include <cstdint>
#include <string>
#include <string_view>

struct size_value {
    std::int64_t bytes;
    std::int64_t unit; // the unit it was given in, in bytes
};

// A plain number is whole megabytes (1,048,576 bytes), as the form takes it; K, M, G and T (or
// KiB, MiB, GiB and TiB) are powers of 1024 and KB, MB, GB and TB powers of 1000, as truncate and
// fallocate read them, and B is bytes; the unit's letters in either case. Throws number_error
// naming the field for anything else, or a size beyond 64 bits of bytes.
size_value parse_size(std::string_view field, const std::string& text);

// The unit that draws between two sizes step in: the finest one of the two, or the largest that
// both are whole multiples of, when one is in powers of 1000 and the other of 1024.
std::int64_t common_unit(const size_value& a, const size_value& b);

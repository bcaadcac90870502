// Turns a file name pattern and a running number into a file's base name.
#pragma once

#include <cstdint>
#include <string>

// "{i}" fields take the number (with any integer format spec); a pattern without "{i}" gets the
// number appended; an empty one is the number alone. Throws generate_error for a bad pattern.
std::string base_name(const std::string& name_pattern, std::int64_t number);

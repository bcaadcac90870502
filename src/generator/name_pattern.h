// Turns a file name pattern and a running number into a file's base name.
#pragma once

#include <cstdint>
#include <string>

// "{i}" fields take the number (with any integer format spec, and c for the character of that
// code point, in UTF-8); a pattern without "{i}" gets the number appended; an empty one is the
// number alone. Throws generate_error for a bad pattern, or a number its fields cannot show.
std::string base_name(const std::string& name_pattern, std::int64_t number);

// Throws generate_error when a batch of files_len files would give every file the same name, as a
// pattern does whose "{i}" stands only inside doubled braces.
void check_names_differ(const std::string& name_pattern, std::int64_t files_len);

// What the command line refuses before any file, in its own words: each refusal names the
// option or the operand at fault, as the window's name its fields.
#pragma once

#include "cli_options.h"

#include <optional>
#include <string>

// What the messages call the numbers: COUNT, and --size or --min and --max.
field_names names_of(const cli_request& request);

// The refusal of the request, when it has one: a number that is none, an empty FOLDER, a --min
// above --max, a negative COUNT, or a size beyond what a file may hold.
std::optional<message> refusal_of(const cli_request& request);

// The note that a pattern with no plain {i} is taken as it stands, with the first name it
// gives; nothing for any other pattern.
std::string pattern_note(const cli_request& request);

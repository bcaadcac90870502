// What a command line asks of quelbrant-cli.
#pragma once

#include "generate_action.h"

#include <stdexcept>
#include <string>
#include <vector>

struct cli_request {
    // The batch, as the form would hold it; the extension "Random" when none is given.
    form_texts form{"", "", "", "1", "10", std::string(random_ext)};
    bool help = false, version = false;
    bool one_size = false; // --size gave both sizes
    bool quiet = false, json = false;
    enum { when_a_terminal, always, never } progress = when_a_terminal;
};

// A command line that cannot be read: an unknown option, an option without its value, or the
// wrong number of operands.
struct usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program's name, UTF-8. Throws usage_error.
cli_request read_command_line(const std::vector<std::string>& arguments);

// What --help prints.
std::string usage_text();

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
    bool parents = false;  // make FOLDER where it is missing
    bool quiet = false, json = false;
    enum { when_a_terminal, always, never } progress = when_a_terminal;
    bool progress_json = false; // progress as JSON objects, where it shows
    // What a script adds to the form: sizes with units, a seed, the first number, the content.
    batch_extras extras{true};
    bool dry_run = false;
    // The files the batch left, on standard output in place of the success message.
    enum class listing { none, lines, nul_ended } list = listing::none;
};

// A command line that cannot be read: an unknown or ambiguous option, an option without its
// value or with one it does not take, a value it cannot take, or the wrong number of operands.
// json says whether the command line asked for its outcome as JSON all the same.
struct usage_error : std::runtime_error {
    usage_error(const std::string& what, bool json_asked)
        : std::runtime_error(what), json(json_asked) {}
    bool json;
};

// Reads the arguments after the program's name, UTF-8, as getopt_long reads them: grouped short
// options, unique abbreviations of long ones, values attached or in the next argument, and every
// argument after "--" an operand. Throws usage_error.
cli_request read_command_line(const std::vector<std::string>& arguments);

// What --help prints.
std::string usage_text();

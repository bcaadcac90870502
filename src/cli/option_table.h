// quelbrant-cli's options, once: getopt_long reads the command line from this table, and --help
// is written from it; a test holds the manual page and the completion to it.
#pragma once

#include <span>
#include <string_view>

struct option_row {
    // What the reader dispatches on: the short letter, or a number above every letter for an
    // option that has none.
    int id;
    char short_name; // 0 for none
    std::string_view long_name;
    std::string_view value;      // what the option takes, as --help names it; empty for a flag
    std::string_view help;       // lines of --help, each cut at '\n'
    bool optional_value = false; // the value may be left out, and is then given as --name=VALUE
};

// Ids of the options without a short letter.
enum long_only_option : int {
    min_option = 256,
    max_option,
    progress_option,
    no_progress_option,
    json_option,
    seed_option,
    start_option,
    content_option,
    list_option,
    list0_option
};

std::span<const option_row> option_table();

// The option's name as a message names it: "--pattern".
std::string_view long_form(const option_row& row);

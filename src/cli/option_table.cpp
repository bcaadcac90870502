/*
 * Holds the options as constant rows and hands them out as a view, so that the parser and the help
 * text work from the same data. A reader takes the rows from option_table and passes one of them
 * to long_form when a message has to name the option. long_form finds its text by the row's
 * position in the table, which ties the two functions to the same array.
 */
#include "option_table.h"

#include <array>
#include <string>

namespace {

// The array's length is deduced from the rows, so a new one needs no count changed. An option with
// a letter uses it as its id as well; the others take ids from 256 up, which no letter can equal.
// An empty value text marks a flag, and the closing true on "progress" lets its value be left out.
// Line breaks in a help text are where --help cuts it, so they have to be placed by hand.
constexpr std::array rows{
    option_row{'p', 'p', "pattern", "PATTERN",
               "name the files from PATTERN, where {i} is the file's\n"
               "number; {i:03} pads it to three digits, but only in a\n"
               "PATTERN that holds a plain {i} as well, as 'a{i}-{i:03}';\n"
               "one without a plain {i} is taken as it stands, the\n"
               "number after it; none gives 1, 2, 3, ..."},
    option_row{min_option, 0, "min", "SIZE",
               "the smallest size, 1 unless given; a plain number is\n"
               "whole megabytes (1,048,576 bytes); K, M, G, T are powers\n"
               "of 1024, KB, MB, GB, TB powers of 1000, B bytes: 4K is\n"
               "4,096 bytes; sizes are drawn in the finest unit given"},
    option_row{max_option, 0, "max", "SIZE", "the largest size, 10 unless given"},
    option_row{'s', 's', "size", "SIZE", "every file this size"},
    option_row{'e', 'e', "extension", "EXT",
               "every file with this extension (a dot before it is\n"
               "left out); random, the default, draws one per file from\n"
               "zip exe txt py pdf mp4 mp3 png"},
    option_row{'P', 'P', "parents", "", "make FOLDER, and the folders above it, where missing"},
    option_row{start_option, 0, "start", "N", "number the files from N, 1 unless given"},
    option_row{seed_option, 0, "seed", "N",
               "draw the sizes, the extensions and random content from\n"
               "N (0 to 18446744073709551615), so that the same command\n"
               "makes the same files again; the outcome tells the seed\n"
               "drawn when none is given"},
    option_row{content_option, 0, "content", "KIND",
               "zeros (the default), or random: bytes no compressor\n"
               "shrinks, different in every file, the same again from\n"
               "the same --seed"},
    option_row{'n', 'n', "dry-run", "",
               "make nothing: check what a batch would be refused for,\n"
               "and print the names it would make, one a line, with each\n"
               "size where it is decided"},
    option_row{list_option, 0, "list", "",
               "print every file the batch left, one path a line, in the\n"
               "order made, in place of the success message"},
    option_row{list0_option, 0, "list0", "", "the same, each path ended by a NUL, for xargs -0"},
    option_row{'q', 'q', "quiet", "",
               "print nothing on success, and no note of a pattern taken\n"
               "as it stands"},
    option_row{progress_option, 0, "progress", "FORMAT",
               "show progress on standard error even where it is no\n"
               "terminal, a line per update; with =json, one JSON\n"
               "object a line, a few a second and one at the end",
               true},
    option_row{no_progress_option, 0, "no-progress", "", "show no progress"},
    option_row{json_option, 0, "json", "", "print one JSON object on standard output instead"},
    option_row{'h', 'h', "help", "", "print this help and exit"},
    option_row{'V', 'V', "version", "", "print the version and exit"},
};

} // namespace

// The rows are constants with static storage, so the span stays valid for as long as the program
// runs.
std::span<const option_row> option_table() {
    return rows;
}

// The row must be an element of the table itself, reached through option_table, and not a copy:
// its address is what finds the text.
std::string_view long_form(const option_row& row) {
    // Every long name is a constant of this file, so a view of its text with the dashes before
    // it can be kept in a table of its own.
    static const auto forms = [] {
        // Filled once, on the first call, in the order of the rows, so that both arrays share
        // their indexes.
        std::array<std::string, rows.size()> out;
        for (std::size_t i = 0; i < rows.size(); ++i)
            out[i] = "--" + std::string(rows[i].long_name);
        return out;
    }();
    // The distance from the first row is the index: for "min", the second row, it is 1, which
    // gives "--min".
    return forms[static_cast<std::size_t>(&row - rows.data())];
}

#include "option_table.h"

#include <array>
#include <string>

namespace {

constexpr std::array rows{
    option_row{'p', 'p', "pattern", "PATTERN",
               "name the files from PATTERN, where {i} is the file's\n"
               "number; {i:03} pads it to three digits, but only in a\n"
               "PATTERN that holds a plain {i} as well, as 'a{i}-{i:03}';\n"
               "one without a plain {i} is taken as it stands, the\n"
               "number after it; none gives 1, 2, 3, ..."},
    option_row{min_option, 0, "min", "MB", "the smallest size, 1 unless given"},
    option_row{max_option, 0, "max", "MB", "the largest size, 10 unless given"},
    option_row{'s', 's', "size", "MB", "every file this size"},
    option_row{'e', 'e', "extension", "EXT",
               "every file with this extension (a dot before it is\n"
               "left out); random, the default, draws one per file from\n"
               "zip exe txt py pdf mp4 mp3 png"},
    option_row{'P', 'P', "parents", "", "make FOLDER, and the folders above it, where missing"},
    option_row{'q', 'q', "quiet", "",
               "print nothing on success, and no note of a pattern taken\n"
               "as it stands"},
    option_row{progress_option, 0, "progress", "",
               "show progress on standard error even where it is no\n"
               "terminal, a line per update"},
    option_row{no_progress_option, 0, "no-progress", "", "show no progress"},
    option_row{json_option, 0, "json", "", "print one JSON object on standard output instead"},
    option_row{'h', 'h', "help", "", "print this help and exit"},
    option_row{'V', 'V', "version", "", "print the version and exit"},
};

} // namespace

std::span<const option_row> option_table() {
    return rows;
}

std::string_view long_form(const option_row& row) {
    // Every long name is a constant of this file, so a view of its text with the dashes before
    // it can be kept in a table of its own.
    static const auto forms = [] {
        std::array<std::string, rows.size()> out;
        for (std::size_t i = 0; i < rows.size(); ++i)
            out[i] = "--" + std::string(rows[i].long_name);
        return out;
    }();
    return forms[static_cast<std::size_t>(&row - rows.data())];
}

/*
 * Turns the program's arguments into a cli_request and writes the help text, both from the rows of
 * option_table, so that what is accepted and what is described stay in step. read_command_line
 * hands the arguments to options_read, which runs getopt_long and passes each option it finds to
 * take_option; what is left over becomes the operands. A refused option or value is thrown as
 * std::invalid_argument and leaves read_command_line as a usage_error. getopt_long keeps its place
 * in process-wide variables, so two command lines cannot be read at the same time.
 */
#include "cli_options.h"

#include "option_table.h"
#include "shown_text.h"
#include "whole_number.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>
#include <getopt.h>

namespace {

constexpr std::string_view program = "quelbrant-cli";

// The rows in the two forms getopt_long takes. The longs point at the rows' names, so those must
// outlive the table.
struct getopt_table {
    std::string letters = ":"; // ':' first: a missing value is told apart from an unknown option
    std::vector<option> longs;
};

// A row without a short name adds nothing to the letters and is reached by its long name alone.
getopt_table getopt_of(std::span<const option_row> rows) {
    getopt_table table;
    for (const option_row& row : rows) {
        const int takes = row.value.empty()    ? no_argument
                          : row.optional_value ? optional_argument
                                               : required_argument;
        // The colons say what follows the letter: "q" takes no value, "p:" needs one, and "x::"
        // takes one only when it is attached.
        if (row.short_name)
            table.letters += std::string(1, row.short_name) + (takes == optional_argument ? "::"
                                                               : takes                    ? ":"
                                                                                          : "");
        // getopt_long reads the name as a C string, so it must end in a NUL. With the null flag, a
        // long option returns its row's id, while a short one returns its letter; a row with both
        // needs the two to be equal.
        table.longs.push_back({row.long_name.data(), takes, nullptr, row.id});
    }
    // getopt_long finds the end of the array by this entry of zeros.
    table.longs.push_back({nullptr, 0, nullptr, 0});
    return table;
}

// Null when no row has the id, which options_read takes as a refusal.
const option_row* row_of(int id) {
    const auto rows = option_table();
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == id; });
    return found == rows.end() ? nullptr : &*found;
}

// The long options a word abbreviates, when it is one.
std::vector<std::string_view> long_options_like(std::string_view word) {
    std::vector<std::string_view> like;
    // "--size=5" is looked up as "--size"; without '=', find gives npos and the word stays whole.
    word = word.substr(0, word.find('='));
    // A bare "--" would be the start of every long option, hence the length above two.
    for (const option_row& row : option_table())
        if (word.size() > 2 && long_form(row).starts_with(word))
            like.push_back(long_form(row));
    return like;
}

// Whether --json stands among the options, so that even a command line that cannot be read
// gets its outcome as JSON.
bool json_asked(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        // What follows "--" is an operand, so a "--json" there is a name and not a request.
        if (argument == "--")
            break;
        // An abbreviation counts when it fits one option alone, as it does for getopt_long. With
        // '=' it does not count, since --json takes no value.
        const auto like = long_options_like(argument);
        if (like.size() == 1 && like[0] == "--json" && argument.find('=') == std::string::npos)
            return true;
    }
    return false;
}

// The message for what getopt_long refused in the argument it stopped at.
std::string refusal(int returned, int letter, const std::string& argument) {
    const bool long_one = argument.starts_with("--");
    // A short option may stand in a group, so its letter names it and not the whole argument.
    const std::string name = long_one ? argument.substr(0, argument.find('='))
                                      : fmt::format("-{}", static_cast<char>(letter));
    const auto like = long_options_like(argument);
    // This comes first because getopt_long returns '?' for an ambiguous option as it does for an
    // unknown one.
    if (long_one && like.size() > 1)
        return fmt::format("option '{}' is ambiguous: it may be {}", name, fmt::join(like, ", "));
    // An abbreviation is reported by its full name, so "--si" is spelled out as "--size" when
    // nothing else begins that way.
    const std::string known = long_one && like.size() == 1 ? std::string(like[0]) : name;
    if (returned == ':')
        return fmt::format("option '{}' needs a value", known);
    // For a long option given a value it does not take, optopt holds the option's id; for an
    // unknown long one it is 0. An id of 0 in the table would blur the two.
    if (letter != 0 && long_one)
        return fmt::format("option '{}' takes no value", known);
    return fmt::format("unknown option '{}'", name);
}

} // namespace

namespace {

// An extension as given: a dot before it is left out, as people write ".bin"; none at all is a
// mistake, since leaving the option out is how one asks for a drawn one.
std::string extension_of(std::string text) {
    if (text == "random")
        return std::string(random_ext);
    if (text.starts_with('.'))
        text.erase(0, 1);
    // A lone "." ends here too, as nothing is left once its dot is gone.
    if (text.empty())
        throw std::invalid_argument("option '--extension' needs an extension; leave it out to "
                                    "draw one per file");
    // One dot is already gone, so the message puts it back: "..bin" is ".bin" by now and is shown
    // as '..bin'.
    if (text.starts_with('.'))
        throw std::invalid_argument(
            fmt::format("option '--extension': '.{}' would make names with two dots", text));
    return text;
}

// A seed: any whole number that 64 bits hold, without a sign.
std::uint64_t seed_of(const std::string& text) {
    std::uint64_t seed = 0;
    // For an unsigned type from_chars takes neither a sign nor white space, and reports
    // 18446744073709551616 as out of range. It stops quietly at the first character that is no
    // digit, so "12x" is caught only by comparing end.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument(fmt::format("option '--seed': '{}' is no whole number from 0 "
                                                "to 18446744073709551615",
                                                shown_text(text)));
    return seed;
}

content_kind content_of(const std::string& text) {
    if (text == "zeros")
        return content_kind::zeros;
    if (text == "random")
        return content_kind::random;
    throw std::invalid_argument(
        fmt::format("option '--content': '{}' is neither zeros nor random", shown_text(text)));
}

// The options a script reaches for beyond the form's.
void take_script_option(cli_request& request, int id, const char* value) {
    switch (id) {
    case 'n':
        request.dry_run = true;
        break;
    case seed_option:
        request.extras.seed = seed_of(value);
        break;
    case start_option:
        try {
            request.extras.start = parse_whole_number("--start", value);
        } catch (const number_error& e) {
            // read_command_line catches std::invalid_argument, so the parser's error is passed on
            // as one, with its text unchanged.
            throw std::invalid_argument(e.what());
        }
        break;
    case content_option:
        request.extras.content = content_of(value);
        break;
    case list_option:
        request.list = cli_request::listing::lines;
        break;
    case list0_option:
        request.list = cli_request::listing::nul_ended;
        break;
    }
}

// The value points into the words of options_read and is null for an option given without one. The
// cases that copy it into a string rely on their rows requiring a value. An option given twice
// keeps its last value.
void take_option(cli_request& request, int id, const char* value) {
    form_texts& form = request.form;
    switch (id) {
    case 'p':
        form.name_pattern = value;
        break;
    case min_option:
        form.min_size = value;
        break;
    case max_option:
        form.max_size = value;
        break;
    case 's':
        // The sizes stay texts here, just as the form would hold them.
        form.min_size = form.max_size = value;
        request.one_size = true;
        break;
    case 'e':
        form.ext = extension_of(value);
        break;
    case 'P':
        request.parents = true;
        break;
    case 'q':
        request.quiet = true;
        break;
    case progress_option:
        // The value is optional, so it counts only when attached: "--progress=json" sets it, while
        // "--progress json" leaves "json" among the operands.
        if (value && std::string_view(value) != "json")
            throw std::invalid_argument(fmt::format(
                "option '--progress': '{}' is no format; only json is", shown_text(value)));
        request.progress = cli_request::always;
        request.progress_json = value != nullptr;
        break;
    case no_progress_option:
        request.progress = cli_request::never;
        break;
    case json_option:
        request.json = true;
        break;
    case 'h':
        request.help = true;
        break;
    case 'V':
        request.version = true;
        break;
    default:
        take_script_option(request, id, value);
    }
}

// getopt_long over a copy of the arguments, since it may reorder them.
std::vector<std::string> options_read(cli_request& request,
                                      const std::vector<std::string>& arguments) {
    // getopt_long skips the first word, as it is the program's name in main's arguments.
    std::vector<std::string> words{std::string(program)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers are taken only once words is complete, since growing it could move the strings
    // they point into.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const getopt_table table = getopt_of(option_table());
    const int argc = static_cast<int>(words.size());
    // getopt_long prints nothing itself; refusal words the message instead.
    opterr = 0;
    optind = 0; // starts getopt_long afresh, as each read is a command line of its own
    for (int id; (id = getopt_long(argc, argv.data(), table.letters.c_str(), table.longs.data(),
                                   nullptr)) != -1;) {
        // The max keeps the index off the program's name: optind is still 1 midway through a group
        // of short options in the first argument.
        if (id == '?' || id == ':' || !row_of(id))
            throw std::invalid_argument(refusal(id, optopt, argv[std::max(optind - 1, 1)]));
        take_option(request, id, optarg);
    }
    // getopt_long has moved the operands behind the options, so "3 out -q" has become "-q 3 out"
    // and gives back "3" and "out". The closing null pointer is left out.
    return {argv.begin() + optind, argv.end() - 1};
}

} // namespace

cli_request read_command_line(const std::vector<std::string>& arguments) {
    cli_request request;
    std::vector<std::string> operands;
    try {
        operands = options_read(request, arguments);
    } catch (const std::invalid_argument& e) {
        // Reading may have stopped before it reached --json, so the arguments are searched again
        // rather than trusting request.json.
        throw usage_error(e.what(), json_asked(arguments));
    }
    // Help and version need no operands, so this comes before they are counted; the form's count
    // and folder then stay empty.
    if (request.help || request.version)
        return request;
    if (operands.size() != 2)
        throw usage_error(operands.size() < 2
                              ? std::string(operands.empty() ? "COUNT and FOLDER are needed"
                                                             : "FOLDER is needed after COUNT")
                              : fmt::format("one operand too many: '{}'", operands[2]),
                          request.json);
    request.form.num_files = operands[0];
    request.form.folder = operands[1];
    return request;
}

std::string usage_text() {
    std::string options;
    for (const option_row& row : option_table()) {
        // Six spaces are as wide as "  -x, ", which lines up the long names.
        std::string head = row.short_name ? fmt::format("  -{}, ", row.short_name) : "      ";
        head += long_form(row);
        if (!row.value.empty())
            head += (row.optional_value ? "[=" : "=") + std::string(row.value) +
                    (row.optional_value ? "]" : "");
        std::string_view help = row.help;
        // Each line of a row's help becomes a line of its own at column 26, and only the first
        // carries the option. A row with an empty help is not listed at all.
        for (bool first = true; !help.empty(); first = false) {
            const auto end = std::min(help.find('\n'), help.size());
            options += fmt::format("{:<26}{}\n", first ? head : "", help.substr(0, end));
            // The last line has no newline to skip, so the min keeps the step within the text.
            help.remove_prefix(std::min(end + 1, help.size()));
        }
    }
    // This is a format string, so a brace to be printed is doubled: the example's "up-{{i}}" comes
    // out as "up-{i}".
    return fmt::format(R"(Usage: quelbrant-cli [OPTION]... COUNT FOLDER
Write COUNT filler files of zeros into FOLDER, each a whole number of megabytes
(1,048,576 bytes) or of the unit given, and say so only once the device holds
them. A name that already exists stops the batch there; nothing is ever
replaced.

{}
Short options may be grouped (-qP), a long one abbreviated (--pat); a value
follows its option (-s 5, -s5, --size=5). Options may come before or after
COUNT and FOLDER; after --, every argument is an operand, so that a FOLDER may
begin with '-'.

Examples:
  quelbrant-cli -P -p 'up-{{i}}' -s 2 -e bin 3 uploads
        makes uploads/up-1.bin, up-2.bin and up-3.bin, of 2 MB each
  quelbrant-cli --json -P -s 0 -e txt 2 -- -folder
        makes -folder/1.txt and -folder/2.txt, empty, and says so as JSON
  quelbrant-cli -qP -s 4K --start 11 --list -e txt 2 small
        makes small/11.txt and small/12.txt, of 4,096 bytes, and lists them

Exit status: 0 on success; 1 when the batch failed or FOLDER could not be
written (the message says which files are not safe); 2 for a usage error or a
refusal before any file; after a signal, the signal's own (130 after Ctrl+C,
143 after SIGTERM, 129 after SIGHUP, 141 when the reader of the output went
away), once the complete files are safe.
)",
                       options);
}

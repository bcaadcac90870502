#include "cli_options.h"

#include <fmt/format.h>
#include <functional>
#include <optional>

namespace {

// An option's value: in the same argument after '=' (a long option) or after the letter (a
// short one), or the next argument.
struct argument_reader {
    const std::vector<std::string>& arguments;
    std::size_t at = 0;

    std::string value_of(const std::string& option, std::optional<std::string> attached) {
        if (attached)
            return *attached;
        if (at + 1 >= arguments.size())
            throw usage_error(fmt::format("option '{}' needs a value", option));
        return arguments[++at];
    }
};

// Sets what one option asks; returns false for an option it does not know.
bool take_option(cli_request& request, const std::string& option,
                 const std::function<std::string()>& value) {
    form_texts& form = request.form;
    if (option == "-p" || option == "--pattern")
        form.name_pattern = value();
    else if (option == "--min")
        form.min_size = value();
    else if (option == "--max")
        form.max_size = value();
    else if (option == "-s" || option == "--size") {
        form.min_size = form.max_size = value();
        request.one_size = true;
    } else if (option == "-e" || option == "--extension") {
        form.ext = value();
        if (form.ext == "random")
            form.ext = random_ext;
    } else if (option == "-q" || option == "--quiet")
        request.quiet = true;
    else if (option == "--progress")
        request.progress = cli_request::always;
    else if (option == "--no-progress")
        request.progress = cli_request::never;
    else if (option == "--json")
        request.json = true;
    else if (option == "-h" || option == "--help")
        request.help = true;
    else if (option == "-V" || option == "--version")
        request.version = true;
    else
        return false;
    return true;
}

// Splits "--name=value" and "-xvalue" into the option and what is attached to it.
std::pair<std::string, std::optional<std::string>> split_option(const std::string& argument) {
    if (argument.starts_with("--")) {
        const auto equals = argument.find('=');
        if (equals == std::string::npos)
            return {argument, std::nullopt};
        return {argument.substr(0, equals), argument.substr(equals + 1)};
    }
    if (argument.size() > 2)
        return {argument.substr(0, 2), argument.substr(2)};
    return {argument, std::nullopt};
}

} // namespace

cli_request read_command_line(const std::vector<std::string>& arguments) {
    cli_request request;
    std::vector<std::string> operands;
    argument_reader reader{arguments};
    bool options_ended = false;
    for (; reader.at < arguments.size(); ++reader.at) {
        const std::string& argument = arguments[reader.at];
        if (options_ended || argument == "-" || !argument.starts_with("-")) {
            operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        auto [option, attached] = split_option(argument);
        bool took_value = false;
        const auto value = [&, option = option, attached = attached] {
            took_value = true;
            return reader.value_of(option, attached);
        };
        if (!take_option(request, option, value))
            throw usage_error(fmt::format("unknown option '{}'", option));
        // A short flag with letters after it, as -qV, is not one option with a value.
        if (attached && !took_value)
            throw usage_error(fmt::format("option '{}' takes no value", option));
    }
    if (request.help || request.version)
        return request;
    if (operands.size() != 2)
        throw usage_error(operands.size() < 2
                              ? "COUNT and FOLDER are needed"
                              : fmt::format("one operand too many: '{}'", operands[2]));
    request.form.num_files = operands[0];
    request.form.folder = operands[1];
    return request;
}

std::string usage_text() {
    return R"(Usage: quelbrant-cli [OPTION]... COUNT FOLDER
Write COUNT filler files of zeros into FOLDER, each a whole number of megabytes
(1,048,576 bytes), and say so only once the device holds them. A name that
already exists stops the batch there; nothing is ever replaced.

  -p, --pattern=PATTERN   name the files from PATTERN: {i} is the file's number,
                          with fmt's integer formats ({i:03}); without {i} the
                          number is appended; none gives 1, 2, 3, ...
      --min=MB            the smallest size, 1 unless given
      --max=MB            the largest size, 10 unless given
  -s, --size=MB           every file this size
  -e, --extension=EXT     every file with this extension; random (the default)
                          draws one per file from zip exe txt py pdf mp4 mp3 png
  -q, --quiet             print nothing on success
      --progress          show progress even where standard error is no terminal,
                          a line per update
      --no-progress       show no progress
      --json              print one JSON object on standard output instead
  -h, --help              print this help and exit
  -V, --version           print the version and exit

Options may come before or after COUNT and FOLDER; after --, every argument is
an operand, so that a pattern, a folder or an extension may begin with '-'.

Exit status: 0 on success; 1 when the batch failed (the message says which files
are not safe); 2 for a usage error or a refusal before any file; 130 after
Ctrl+C (SIGINT), 143 after SIGTERM, 129 after SIGHUP, once the complete files
are safe.
)";
}

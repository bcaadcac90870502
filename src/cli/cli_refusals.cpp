/*
 * Checks a request before the batch gets to act on it, and yields at most one refusal. refusal_of
 * reads the numbers through the shared parsers, turns whatever they throw into a refusal, and then
 * compares the values. names_of supplies the option names for those parsers, so a bad size is
 * blamed on the option the user typed. pattern_note stands apart: its text is advice and refuses
 * nothing.
 */
#include "cli_refusals.h"

#include "shown_text.h"
#include "size_value.h"
#include "whole_number.h"

#include <fmt/format.h>
#include <limits>

namespace {

message refused(std::string text) {
    message shown{message_kind::error, "Error", std::move(text)};
    shown.complete_text = shown.text;
    return shown;
}

} // namespace

field_names names_of(const cli_request& request) {
    return {"COUNT", request.one_size ? "--size" : "--min", request.one_size ? "--size" : "--max"};
}

// The numbers are read before FOLDER is looked at, so a malformed COUNT is told first when both
// are wrong. A COUNT of 0 and equal sizes pass.
std::optional<message> refusal_of(const cli_request& request) {
    const form_texts& form = request.form;
    const field_names names = names_of(request);
    try {
        const std::int64_t count = parse_whole_number(names.count, form.num_files);
        const std::int64_t min_size = parse_size(names.min_size, form.min_size).bytes;
        const std::int64_t max_size = parse_size(names.max_size, form.max_size).bytes;
        if (form.folder.empty())
            return refused("FOLDER is empty: name the folder to write into.");
        if (min_size > max_size)
            return refused(fmt::format("--min ({}) cannot be greater than --max ({}).",
                                       shown_size(min_size), shown_size(max_size)));
        if (count < 0)
            return refused(fmt::format("COUNT cannot be negative: {}.", count));
    } catch (const std::exception& e) {
        return refused(e.what());
    }
    return std::nullopt;
}

std::string pattern_note(const cli_request& request) {
    const std::string& pattern = request.form.name_pattern;
    // A plain {i} anywhere silences the note, and so does a pattern with neither "{i:" nor "{i!":
    // 'a{i:03}' gets the note, 'a' does not.
    if (pattern.find("{i}") != std::string::npos ||
        (pattern.find("{i:") == std::string::npos && pattern.find("{i!") == std::string::npos))
        return {};
    const std::string ext = request.form.ext == random_ext ? "" : "." + request.form.ext;
    return fmt::format("quelbrant-cli: '{}' has no plain {{i}}, so it is taken as it stands: "
                       "{}1{}, {}2{}, ...\n",
                       shown_text(pattern), shown_text(pattern), ext, shown_text(pattern), ext);
}

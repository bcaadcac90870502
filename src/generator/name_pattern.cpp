#include "name_pattern.h"

#include "generate_error.h"
#include "shown_text.h"

#include <algorithm>
#include <fmt/format.h>
#include <string_view>
#include <vector>

namespace {

// No path can be longer, so a wider field could only make fmt build a huge string for nothing.
constexpr std::int64_t max_width = 4096;

bool is_formatted(const std::string& name_pattern) {
    return name_pattern.find("{i}") != std::string::npos;
}

[[noreturn]] void fail_pattern(const std::string& name_pattern, std::string_view what) {
    throw generate_error(
        fmt::format("The file name pattern '{}' {}", shown_text(name_pattern), what));
}

void check_width(const std::string& name_pattern, std::int64_t width) {
    if (width > max_width)
        fail_pattern(name_pattern, fmt::format("asks for a width beyond {} characters; no file "
                                               "name can be that long.",
                                               max_width));
}

// Any run of digits in a format spec is a width or a precision (a digit used as the fill is a
// run of one), so the largest run bounds what the field can ask for.
void check_spec_widths(const std::string& name_pattern, std::string_view format_spec) {
    std::int64_t run = 0;
    for (char c : format_spec) {
        if (c >= '0' && c <= '9')
            run = std::min(run * 10 + (c - '0'), max_width + 1);
        else
            run = 0;
        check_width(name_pattern, run);
    }
}

[[noreturn]] void unmatched(const std::string& name_pattern, char brace) {
    fail_pattern(name_pattern,
                 fmt::format("has an unmatched '{0}'; write '{0}{0}' for a literal brace.", brace));
}

// fmt lets a named argument also be reached by position, so "{}" and "{0}" would quietly take the
// number: every field, from the brace at open to the one at close, must name i.
void check_name(const std::string& name_pattern, std::size_t open, std::size_t name_end,
                std::size_t close) {
    const std::string_view p = name_pattern;
    if (p.substr(open + 1, name_end - open - 1) != "i")
        fail_pattern(name_pattern, fmt::format("has the unknown field '{}'; only {{i}}, the file's "
                                               "number, may be used.",
                                               shown_text(p.substr(open, close - open + 1))));
}

// A brace that opens inside a nested field: nesting deeper when the braces pair up, else unmatched.
[[noreturn]] void nested_too_deep(const std::string& name_pattern, std::size_t inner_open) {
    int depth = 3;
    for (std::size_t at = inner_open + 1; at < name_pattern.size() && depth > 0; ++at)
        depth += name_pattern[at] == '{' ? 1 : name_pattern[at] == '}' ? -1 : 0;
    if (depth > 0)
        unmatched(name_pattern, '{');
    fail_pattern(name_pattern, "nests a field inside a nested field; only one level, such as "
                               "{i:{i}}, is allowed.");
}

// Checks the field whose brace opens at open, and returns where it closes. A format spec may hold
// nested fields for a dynamic width or precision, "{i:{i}}", which make the number a width.
std::size_t field_end(const std::string& name_pattern, std::size_t open, bool& number_as_width) {
    const std::string_view p = name_pattern;
    const std::size_t name_end = std::min(p.find_first_of(":}", open + 1), p.size());
    std::size_t close = name_end;
    for (; close < p.size() && p[close] != '}'; ++close) {
        if (p[close] != '{')
            continue;
        const std::size_t nested_close = p.find_first_of("{}", close + 1);
        if (nested_close == p.npos)
            unmatched(name_pattern, '{');
        if (p[nested_close] == '{')
            nested_too_deep(name_pattern, nested_close);
        check_name(name_pattern, close, nested_close, nested_close);
        number_as_width = true;
        close = nested_close;
    }
    if (close == p.size())
        unmatched(name_pattern, '{');
    check_name(name_pattern, open, name_end, close);
    check_spec_widths(name_pattern, p.substr(name_end, close - name_end));
    return close;
}

// Splits a formatted pattern into literals and fields, and checks every field before any is
// formatted: unpaired braces and nesting get clearer words than fmt's, and widths are bounded.
std::vector<parsed_pattern::piece> split(const std::string& name_pattern) {
    const std::string_view p = name_pattern;
    std::vector<parsed_pattern::piece> pieces(1);
    for (std::size_t pos = 0; pos < p.size(); ++pos) {
        const char c = p[pos];
        if (c != '{' && c != '}') {
            pieces.back().literal += c;
            continue;
        }
        if (pos + 1 < p.size() && p[pos + 1] == c) {
            pieces.back().literal += c;
            ++pos;
            continue;
        }
        if (c == '}')
            unmatched(name_pattern, '}');
        bool number_as_width = false;
        const std::size_t close = field_end(name_pattern, pos, number_as_width);
        // Every field names i, so "{i" is followed by its closing brace or by a colon.
        const std::size_t format_start = std::min(pos + 3, close);
        pieces.push_back({"", std::string(p.substr(pos, close - pos + 1)),
                          std::string(p.substr(format_start, close - format_start)),
                          number_as_width});
        pieces.emplace_back();
        pos = close;
    }
    return pieces;
}

// The number as the character whose code point it is, in UTF-8, as a Unicode-aware formatter
// gives it for the type c.
std::string as_character(const std::string& name_pattern, std::string_view field,
                         std::int64_t number) {
    if (number < 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF))
        fail_pattern(name_pattern,
                     fmt::format("cannot name file {0}: the field '{1}' makes the number a "
                                 "character, and {0} is the code of no character (those are 0 to "
                                 "1114111, without 55296 to 57343).",
                                 number, shown_text(field)));
    const auto code = static_cast<std::uint32_t>(number);
    std::string out;
    if (code < 0x80)
        out += static_cast<char>(code);
    else {
        const int continuation = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
        constexpr unsigned char lead[] = {0, 0xC0, 0xE0, 0xF0};
        out += static_cast<char>(lead[continuation] | (code >> (6 * continuation)));
        for (int shift = 6 * (continuation - 1); shift >= 0; shift -= 6)
            out += static_cast<char>(0x80 | ((code >> shift) & 0x3F));
    }
    return out;
}

std::string format_field(const std::string& name_pattern, const parsed_pattern::piece& field,
                         std::int64_t number) {
    if (field.number_as_width)
        check_width(name_pattern, number);
    // The type comes last, and a c there cannot be a fill, which an alignment always follows.
    const bool character = field.format_spec.ends_with('c');
    const std::string one_field_text = fmt::format(
        "{{0:{}}}", field.format_spec.substr(0, field.format_spec.size() - (character ? 1 : 0)));
    try {
        const auto one_field = fmt::runtime(one_field_text);
        if (character)
            return fmt::format(one_field, as_character(name_pattern, field.field, number),
                               fmt::arg("i", number));
        return fmt::format(one_field, number, fmt::arg("i", number));
    } catch (const fmt::format_error&) {
        // fmt's own words change from version to version and speak of its arguments, not of
        // the pattern the user typed.
        fail_pattern(name_pattern,
                     fmt::format("has the field '{}', whose format '{}' cannot show a number; a "
                                 "field may give a fill and an alignment, a sign, a width and a "
                                 "type (d, x, X, o, b or c), as in {{i:03}}, {{i:>4}} or {{i:#x}}.",
                                 shown_text(field.field), shown_text(field.format_spec)));
    }
}

} // namespace

parsed_pattern::parsed_pattern(std::string name_pattern)
    : pattern_(std::move(name_pattern)), formatted_(is_formatted(pattern_)) {
    if (formatted_)
        pieces_ = split(pattern_);
}

std::string parsed_pattern::base_name(std::int64_t number) const {
    if (!formatted_)
        return fmt::format("{}{}", pattern_, number);
    std::string name;
    for (const piece& part : pieces_)
        name += part.field.empty() ? part.literal : format_field(pattern_, part, number);
    return name;
}

void parsed_pattern::check_names_differ(std::int64_t files_len) const {
    if (files_len >= 2 && formatted_ && pieces_.size() == 1)
        fail_pattern(pattern_, fmt::format("gives every file the same name '{}'; write {{i}} "
                                           "where the number goes.",
                                           shown_text(pieces_.front().literal)));
}

std::string base_name(const std::string& name_pattern, std::int64_t number) {
    return parsed_pattern(name_pattern).base_name(number);
}

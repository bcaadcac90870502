#include "name_pattern.h"

#include "generator.h"
#include "shown_text.h"

#include <algorithm>
#include <fmt/format.h>
#include <string_view>

namespace {

// No path can be longer, so a wider field could only make fmt build a huge string for nothing.
constexpr std::int64_t max_width = 4096;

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

// fmt lets a named argument also be reached by position, so "{}" and "{0}" would quietly take the
// number: every field must name i. Unpaired braces get a clearer word than fmt's; fmt still judges
// the format specs; widths are bounded, and a nested {i} makes the number a width.
void check_fields(const std::string& name_pattern, std::int64_t number) {
    const std::string_view p = name_pattern;
    auto unmatched = [&](char brace) {
        fail_pattern(name_pattern, fmt::format("has an unmatched '{0}'; write '{0}{0}' for a "
                                               "literal brace.",
                                               brace));
    };
    auto check_name = [&](std::size_t open, std::size_t name_end, std::size_t close) {
        if (p.substr(open + 1, name_end - open - 1) != "i")
            fail_pattern(name_pattern,
                         fmt::format("has the unknown field '{}'; only {{i}}, the file's number, "
                                     "may be used.",
                                     shown_text(p.substr(open, close - open + 1))));
    };
    // Checks the field that opens at open and returns where it closes.
    auto check_field = [&](std::size_t open) {
        const std::size_t name_end = std::min(p.find_first_of(":}", open + 1), p.size());
        std::size_t close = name_end;
        // A format spec may hold nested fields for a dynamic width or precision: "{i:{i}}".
        for (; close < p.size() && p[close] != '}'; ++close) {
            if (p[close] != '{')
                continue;
            const std::size_t nested_close = p.find_first_of("{}", close + 1);
            if (nested_close == p.npos || p[nested_close] == '{')
                unmatched('{');
            check_name(close, nested_close, nested_close);
            check_width(name_pattern, number);
            close = nested_close;
        }
        if (close == p.size())
            unmatched('{');
        check_name(open, name_end, close);
        check_spec_widths(name_pattern, p.substr(name_end, close - name_end));
        return close;
    };
    for (std::size_t pos = 0; pos < p.size(); ++pos) {
        const char c = p[pos];
        if (c != '{' && c != '}')
            continue;
        if (pos + 1 < p.size() && p[pos + 1] == c)
            ++pos;
        else if (c == '}')
            unmatched('}');
        else
            pos = check_field(pos);
    }
}

} // namespace

std::string base_name(const std::string& name_pattern, std::int64_t number) {
    if (name_pattern.find("{i}") != std::string::npos) {
        check_fields(name_pattern, number);
        try {
            return fmt::format(fmt::runtime(name_pattern), fmt::arg("i", number));
        } catch (const fmt::format_error& e) {
            fail_pattern(name_pattern, fmt::format("is malformed: {}.", e.what()));
        }
    }
    return fmt::format("{}{}", name_pattern, number);
}

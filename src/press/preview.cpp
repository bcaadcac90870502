#include "preview.h"

#include "folder_facts.h"
#include "generator.h"
#include "name_pattern.h"
#include "number_text.h"
#include "shown_text.h"
#include "whole_number.h"

#include <fmt/format.h>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr std::int64_t megabyte = 1'048'576;

// The names file `number` may get: with its extension, or with each of the eight it may draw.
std::vector<std::string> names_of(const parsed_pattern& names, std::int64_t number,
                                  const std::optional<std::string>& ext) {
    const std::string base = names.base_name(number);
    if (ext)
        return {base + "." + *ext};
    std::vector<std::string> all;
    for (const auto drawn : extentions)
        all.push_back(base + "." + std::string(drawn));
    return all;
}

// A pattern with a field that carries a format or a conversion, but no plain {i}.
bool taken_as_it_stands(const std::string& pattern) {
    return pattern.find("{i}") == std::string::npos &&
           (pattern.find("{i:") != std::string::npos || pattern.find("{i!") != std::string::npos);
}

std::string names_line(const form_texts& form, const parsed_pattern& names, std::int64_t count,
                       const std::optional<std::string>& ext) {
    const std::string suffix = ext ? "." + *ext : ".<drawn>";
    const std::string first = names.base_name(1) + suffix;
    const std::string where = shown_text(form.folder + "/" + first);
    if (count == 1)
        return where;
    return fmt::format("{} \u2026 {}", where, shown_text(names.base_name(count) + suffix));
}

// The first of the first few names already taken in the folder, where the batch would stop.
std::string taken_line(const form_texts& form, const parsed_pattern& names, std::int64_t count,
                       const std::optional<std::string>& ext) {
    for (std::int64_t number = 1; number <= std::min<std::int64_t>(count, 3); ++number)
        for (const std::string& name : names_of(names, number, ext))
            if (name_taken(form.folder + "/" + name))
                return fmt::format("'{}' already exists: the batch would stop there.",
                                   shown_text(form.folder + "/" + name));
    return {};
}

std::string room_line(const form_texts& form, std::int64_t count, std::int64_t max_size) {
    const auto free = free_bytes(form.folder);
    if (!free || max_size <= 0)
        return {};
    const double most = static_cast<double>(count) * static_cast<double>(max_size) * megabyte;
    if (most <= static_cast<double>(*free))
        return {};
    const auto most_mb = most >= 1.8e19 ? std::numeric_limits<std::uint64_t>::max() / megabyte
                                        : static_cast<std::uint64_t>(most / megabyte);
    return fmt::format("The batch may take up to {} MB, and the folder's disk has {} MB free.",
                       grouped(most_mb), grouped(*free / megabyte));
}

} // namespace

std::string preview_of(const form_texts& form) {
    try {
        const std::int64_t count = parse_whole_number("Number of files", form.num_files);
        const std::int64_t min_size = parse_whole_number("Min size (MB)", form.min_size);
        const std::int64_t max_size = parse_whole_number("Max size (MB)", form.max_size);
        if (form.folder.empty())
            return "Please select a folder.";
        if (min_size > max_size)
            return "Min size cannot be greater than max size.";
        if (count <= 0)
            return count < 0 ? "Number of files cannot be negative." : "No file would be made.";
        const std::string pattern = form.name_pattern == placeholder_text ? "" : form.name_pattern;
        const parsed_pattern names(pattern);
        names.check_names_differ(count);
        const auto ext =
            form.ext == random_ext ? std::nullopt : std::optional<std::string>(form.ext);
        std::string text = names_line(form, names, count, ext);
        if (taken_as_it_stands(pattern))
            text += fmt::format("\n'{}' has no plain {{i}}, so it is taken as it stands, with the "
                                "number after it.",
                                shown_text(pattern));
        for (const std::string& line :
             {taken_line(form, names, count, ext), room_line(form, count, max_size)})
            if (!line.empty())
                text += "\n" + line;
        return text;
    } catch (const std::exception& e) {
        return e.what();
    }
}

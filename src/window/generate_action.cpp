#include "generate_action.h"

#include "generator.h"
#include "whole_number.h"

#include <fmt/format.h>
#include <optional>

namespace {

message error(std::string text) {
    return {message_kind::error, "Error", std::move(text)};
}

message run(const form_texts& form, const progress_callback& progress) {
    const std::int64_t num_files = parse_whole_number("Number of files", form.num_files);
    const std::string& folder = form.folder;
    const std::string name_pattern = form.name_pattern == placeholder_text ? "" : form.name_pattern;
    const std::int64_t min_size = parse_whole_number("Min size (MB)", form.min_size);
    const std::int64_t max_size = parse_whole_number("Max size (MB)", form.max_size);
    const auto selected_ext =
        form.ext == random_ext ? std::nullopt : std::optional<std::string>(form.ext);

    if (folder.empty())
        return error("Please select a folder.");
    if (min_size > max_size)
        return error("Min size cannot be greater than max size.");
    if (num_files < 0)
        return error("Number of files cannot be negative.");

    try {
        generate_files(num_files, folder, name_pattern, min_size, max_size, selected_ext, progress);
    } catch (const generate_cancelled& cancelled) {
        return {
            message_kind::information, "Cancelled",
            fmt::format("{} of {} files generated in {}", cancelled.files_done, num_files, folder)};
    }
    return {message_kind::information, "Success",
            fmt::format("{} files generated in {}", num_files, folder)};
}

} // namespace

message generate_action(const form_texts& form, const progress_callback& progress) {
    try {
        return run(form, progress);
    } catch (const std::exception& e) {
        return error(e.what());
    }
}

#include "generate_action.h"

#include "batch_summary.h"
#include "generator.h"
#include "whole_number.h"

#include <fmt/format.h>
#include <optional>

namespace {

message error(std::string text, outcome ended = outcome::refused) {
    message shown{message_kind::error, "Error", std::move(text)};
    shown.ended = ended;
    shown.complete_text = shown.text;
    return shown;
}

std::string one_per_line(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i)
        out += (out.empty() ? "" : "\n") + lines[i];
    return out;
}

// A failure's message with a long list cut to its first and last five lines and how many there
// are; the whole list goes with it, for the box's details.
message error_listing(const generate_error& failure, outcome ended) {
    constexpr std::size_t each_end = 5;
    const std::vector<std::string>& lines = failure.listed();
    const std::string all = one_per_line(lines, 0, lines.size());
    std::string text = failure.what();
    const auto at = all.empty() ? std::string::npos : text.find(all);
    if (lines.size() <= 2 * each_end + 1 || at == std::string::npos) {
        message shown = error(text, ended);
        shown.unsafe = lines;
        return shown;
    }
    const std::string shortened =
        fmt::format("{}\n\u2026 and {} more like these; Show Details lists all {} \u2026\n{}",
                    one_per_line(lines, 0, each_end), lines.size() - 2 * each_end, lines.size(),
                    one_per_line(lines, lines.size() - each_end, lines.size()));
    text.replace(at, all.size(), shortened);
    message shown = error(text, ended);
    shown.full_list = all;
    shown.complete_text = failure.what();
    shown.unsafe = lines;
    return shown;
}

// A batch that ran, to its end or to Cancel.
message information(std::string title, std::string text, outcome ended,
                    const batch_summary& summary, const std::string& folder) {
    message shown{message_kind::information, std::move(title), std::move(text), summary.text()};
    shown.ended = ended;
    shown.folder = folder;
    shown.facts = summary.facts();
    shown.complete_text = shown.text;
    return shown;
}

message run(const form_texts& form, const progress_callback& progress, const field_names& names,
            batch_summary& summary) {
    const std::int64_t num_files = parse_whole_number(names.count, form.num_files);
    const std::string& folder = form.folder;
    const std::string name_pattern = form.name_pattern == placeholder_text ? "" : form.name_pattern;
    const std::int64_t min_size = parse_whole_number(names.min_size, form.min_size);
    const std::int64_t max_size = parse_whole_number(names.max_size, form.max_size);
    const auto selected_ext =
        form.ext == random_ext ? std::nullopt : std::optional<std::string>(form.ext);

    if (folder.empty())
        return error("Please select a folder.");
    if (min_size > max_size)
        return error("Min size cannot be greater than max size.");
    if (num_files < 0)
        return error("Number of files cannot be negative.");

    const progress_callback followed = [&](const batch_progress& p) {
        summary.note(p);
        return !progress || progress(p);
    };
    try {
        generate_files(num_files, folder, name_pattern, min_size, max_size, selected_ext, followed);
    } catch (const generate_cancelled& cancelled) {
        return information(
            "Cancelled",
            fmt::format("{} of {} files generated in {}", cancelled.files_done, num_files, folder),
            outcome::cancelled, summary, folder);
    }
    return information("Success", fmt::format("{} files generated in {}", num_files, folder),
                       outcome::succeeded, summary, folder);
}

} // namespace

message generate_action(const form_texts& form, const progress_callback& progress,
                        const field_names& names) {
    batch_summary summary;
    message shown = [&] {
        try {
            return run(form, progress, names, summary);
        } catch (const number_error& e) {
            return error(e.what());
        } catch (const batch_refused& e) {
            return error(e.what());
        } catch (const generate_error& e) {
            message failed = error_listing(e, outcome::failed);
            if (e.left())
                failed.left = *e.left();
            return failed;
        } catch (const std::exception& e) {
            return error(e.what(), outcome::failed);
        }
    }();
    if (shown.ended == outcome::failed)
        shown.facts = summary.facts();
    // Files a late failure removed are gone, whatever progress counted.
    if (shown.left) {
        shown.facts.files = shown.left->files;
        shown.facts.bytes = shown.left->bytes;
        shown.facts.last = shown.left->last;
        if (shown.facts.files == 0)
            shown.facts.first.clear();
    }
    return shown;
}

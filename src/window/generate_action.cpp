/*
 * Turns the form's texts into a batch of generated files, and the way it ended into a message for
 * the window. generate_action calls run, which parses and checks the input, then gives
 * generate_files a callback that notes progress in a batch_summary before passing it on to the
 * caller. A finished or cancelled batch comes back as an information message with that summary; a
 * refused input or a thrown standard exception comes back as an error.
 */
#include "generate_action.h"

#include "generator.h"
#include "shown_text.h"
#include "whole_number.h"

#include <chrono>
#include <fmt/format.h>
#include <optional>

namespace {

message error(std::string text) {
    return {message_kind::error, "Error", std::move(text)};
}

// Joins the lines from index from up to, but not including, to; equal bounds give an empty text.
std::string one_per_line(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i)
        out += (out.empty() ? "" : "\n") + lines[i];
    return out;
}

// A failure's message with a long list cut to its first and last five lines and how many there
// are; the whole list goes with it, for the box's details.
message error_listing(const generate_error& failure) {
    constexpr std::size_t each_end = 5;
    const std::vector<std::string>& lines = failure.listed();
    const std::string all = one_per_line(lines, 0, lines.size());
    std::string text = failure.what();
    const auto at = all.empty() ? std::string::npos : text.find(all);
    // With up to 11 lines the text stays whole, since cutting 11 would only swap one line for the
    // notice. With 12, five stay at each end and the notice says 2 more. The text also stays whole
    // if the joined list isn't found in it word for word, as there is then nothing to replace.
    if (lines.size() <= 2 * each_end + 1 || at == std::string::npos)
        return error(text);
    const std::string shortened =
        fmt::format("{}\n\u2026 and {} more like these; Show Details lists all {} \u2026\n{}",
                    one_per_line(lines, 0, each_end), lines.size() - 2 * each_end, lines.size(),
                    one_per_line(lines, lines.size() - each_end, lines.size()));
    text.replace(at, all.size(), shortened);
    message shown = error(text);
    shown.full_list = all;
    return shown;
}

// What a batch did, followed through its progress.
struct batch_summary {
    // The clock starts when the object is made, so run makes it just before the batch, after the
    // checks.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::int64_t bytes = 0, files = 0;
    std::string first, last;

    void note(const batch_progress& p) {
        // The report carries a running total, so it replaces the old value and is not added to it.
        bytes = p.batch_bytes_written;
        // Called before each file, so the name it holds when the count grows is the file just
        // complete.
        if (p.files_done > files) {
            files = p.files_done;
            last = p.file_name;
            if (first.empty())
                first = last;
        }
    }
    std::string text() const {
        // No completed file means no first or last name to show, so the summary stays empty.
        if (files == 0)
            return {};
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double megabytes = static_cast<double>(bytes) / 1'048'576;
        std::string out = fmt::format("{:.0f} MB written in {}", megabytes, duration(seconds));
        if (bytes > 0 && seconds > 0)
            out += fmt::format(", {:.1f} MB/s", megabytes / seconds);
        out += ".\n";
        out += files == 1 ? fmt::format("File: {}", shown_text(first))
                          : fmt::format("First file: {}\nLast file: {}", shown_text(first),
                                        shown_text(last));
        return out;
    }
    static std::string duration(double seconds) {
        if (seconds < 60)
            return fmt::format("{:.1f} s", seconds);
        // Rounded before it is split, so that seconds carry over into minutes: 119.7 becomes 120
        // and reads "2 min 0 s", and 3599.6 becomes 3600 and reads "1 h 0 min".
        const auto whole = static_cast<std::int64_t>(seconds + 0.5);
        if (whole < 3600)
            return fmt::format("{} min {} s", whole / 60, whole % 60);
        return fmt::format("{} h {} min", whole / 3600, whole % 3600 / 60);
    }
};

message run(const form_texts& form, const progress_callback& progress) {
    const std::int64_t num_files = parse_whole_number("Number of files", form.num_files);
    const std::string& folder = form.folder;
    // The hint is the field's real text, so it has to be turned back into an empty pattern here.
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

    batch_summary summary;
    // Without a caller's callback the answer is always true; otherwise the caller's own answer
    // goes back to generate_files. The summary is held by reference and lives outside the try, so
    // the cancelled path can read it too.
    const progress_callback followed = [&](const batch_progress& p) {
        summary.note(p);
        return !progress || progress(p);
    };
    try {
        generate_files(num_files, folder, name_pattern, min_size, max_size, selected_ext, followed);
    } catch (const generate_cancelled& cancelled) {
        return {
            message_kind::information, "Cancelled",
            fmt::format("{} of {} files generated in {}", cancelled.files_done, num_files, folder),
            summary.text()};
    }
    return {message_kind::information, "Success",
            fmt::format("{} files generated in {}", num_files, folder), summary.text()};
}

} // namespace

// Cancelling is already handled in run; generate_error has its own handler here because only it
// carries a list to shorten.
message generate_action(const form_texts& form, const progress_callback& progress) {
    try {
        return run(form, progress);
    } catch (const generate_error& e) {
        return error_listing(e);
    } catch (const std::exception& e) {
        return error(e.what());
    }
}

/*
 * Turns the form's texts into a batch, runs it and puts its end into one message.
 * generate_action() owns the summary and calls run(), which reads the form, checks the first file
 * and generates with each progress call noted in the summary. Refusals found on the way return as
 * messages, a cancel is handled in run(), and exceptions that leave run() become error messages in
 * generate_action(), which then completes the facts.
 */
#include "generate_action.h"

#include "batch_summary.h"
#include "generator.h"
#include "press_form.h"
#include "press_verdict.h"
#include "random_source.h"
#include "size_value.h"
#include "whole_number.h"

#include <fmt/format.h>
#include <optional>

namespace {

// Takes the lines from `from` up to but not including `to`, with no line break after the last.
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
    // The list is looked up inside the failure's own text, so that only that part is replaced and
    // the words around it stay. If it isn't there word for word, the text is shown whole.
    const auto at = all.empty() ? std::string::npos : text.find(all);
    // Eleven lines are shown in full, since the line that stands for the hidden ones would save
    // nothing. With twelve, the first five and last five remain and the middle line speaks of 2
    // more.
    if (lines.size() <= 2 * each_end + 1 || at == std::string::npos) {
        message shown = error_message(text, ended);
        shown.unsafe = lines;
        return shown;
    }
    const std::string shortened =
        fmt::format("{}\n\u2026 and {} more like these; Show Details lists all {} \u2026\n{}",
                    one_per_line(lines, 0, each_end), lines.size() - 2 * each_end, lines.size(),
                    one_per_line(lines, lines.size() - each_end, lines.size()));
    text.replace(at, all.size(), shortened);
    message shown = error_message(text, ended);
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

// What the line under the form would have said of the first file: a refusal there is the press's
// own, before anything is written. A look at that one name, not a listing of the folder.
std::optional<message> refused_at_once(const press_inputs& inputs) {
    verdict_limits first_file;
    first_file.names = 1;
    first_file.listing = false;
    return verdict_of(inputs, first_file).refusal;
}

message run(const form_texts& form, const progress_callback& progress, const field_names& names,
            const batch_extras& extras, batch_summary& summary) {
    // Holds either a message that refuses the form or the inputs to run; `batch` below refers into
    // it, so it has to outlive the generating.
    auto read = read_press(form, names, extras);
    if (auto* refused = std::get_if<message>(&read))
        return std::move(*refused);
    const press_inputs& batch = std::get<press_inputs>(read);
    if (auto refused = refused_at_once(batch))
        return std::move(*refused);
    const std::int64_t num_files = batch.num_files;
    const std::string& folder = batch.folder;

    // The summary is told first, so it has counted this step even when the caller's answer stops
    // the batch. Without a caller's callback the batch just goes on.
    const progress_callback followed = [&](const batch_progress& p) {
        summary.note(p);
        return !progress || progress(p);
    };
    // Noted before generating, so that a batch that is cancelled or fails still reports the seed
    // it drew from.
    if (batch.request)
        summary.seed(batch.request->seed);
    try {
        if (batch.request)
            generate_batch(*batch.request, followed);
        else
            generate_files(num_files, folder, batch.name_pattern, batch.min_size, batch.max_size,
                           batch.selected_ext, followed);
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

batch_request request_of(const form_texts& form, const field_names& names,
                         const batch_extras& extras) {
    batch_request asked;
    asked.files_len = parse_whole_number(names.count, form.num_files);
    asked.folder = form.folder;
    // The placeholder counts as no pattern at all, so a pattern typed exactly like it is taken as
    // empty too.
    asked.name_pattern = form.name_pattern == placeholder_text ? "" : form.name_pattern;
    const size_value min_size = parse_size(names.min_size, form.min_size);
    const size_value max_size = parse_size(names.max_size, form.max_size);
    asked.min_size = min_size.bytes;
    asked.max_size = max_size.bytes;
    asked.size_unit = common_unit(min_size, max_size);
    asked.selected_ext = extension_of(form);
    // A seed given in the extras repeats that draw; otherwise a fresh one is drawn here and kept
    // in the request, from where run() passes it to the summary.
    asked.seed = extras.seed ? *extras.seed : fresh_seed();
    asked.start = extras.start;
    asked.content = extras.content;
    return asked;
}

message generate_action(const form_texts& form, const progress_callback& progress,
                        const field_names& names, const batch_extras& extras) {
    // Lives outside the try, so that what was counted before an exception is still there for the
    // facts below.
    batch_summary summary;
    message shown = [&] {
        try {
            return run(form, progress, names, extras, summary);
        } catch (const batch_refused& e) {
            // A refusal is given no outcome of its own, unlike the failures below, so it doesn't
            // pass as a batch that ran and failed.
            return error_message(e.what());
        } catch (const generate_error& e) {
            message failed = error_listing(e, outcome::failed);
            if (e.left())
                failed.left = *e.left();
            return failed;
        } catch (const std::exception& e) {
            return error_message(e.what(), outcome::failed);
        }
    }();
    // Success and cancel got their facts in information(); a failure reaches this point without
    // them.
    if (shown.ended == outcome::failed)
        shown.facts = summary.facts();
    // Files a late failure removed are gone, whatever progress counted.
    if (shown.left) {
        // If progress counted 10 files and 7 are left, the facts say 7, with the bytes and last
        // name to match; the time and the seed stay as noted.
        shown.facts.files = shown.left->files;
        shown.facts.bytes = shown.left->bytes;
        shown.facts.last = shown.left->last;
        // With no file left there is no first one to name; otherwise the first name noted still
        // holds.
        if (shown.facts.files == 0)
            shown.facts.first.clear();
    }
    return shown;
}

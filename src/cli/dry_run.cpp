/*
 * Answers what a batch would do by running its checks and its naming plan without writing a file.
 * dry_run first applies the command line's own refusals, then the press's verdict, and ends early
 * where either gives status 2. Otherwise it walks the planned names, even when the verdict is a
 * failure with status 1, and sends them through out line by line or gathers them for one JSON
 * object. The verdict found before the walk is what it returns, unless the walk throws.
 */
#include "dry_run.h"

#include "cli_output.h"
#include "cli_refusals.h"
#include "file_list.h"
#include "generator.h"
#include "json_text.h"
#include "press_verdict.h"

#include <filesystem>
#include <fmt/format.h>

namespace {

// A path from UTF-8 text, on every platform.
std::filesystem::path path_of(const std::string& text) {
    // Going through char8_t makes the path read as UTF-8; on Windows a plain char string would be
    // read in the active code page.
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// The press's verdict on the request. With --parents a folder that is not there yet is made
// before the batch, so that no look at it can be had; only what the form itself refuses counts.
dry_run_end verdict_on(const cli_request& request) {
    const press_verdict verdict = verdict_of(request.form, {}, names_of(request), request.extras);
    std::error_code error;
    // A look that fails also answers false here, so with --parents such a folder counts as one
    // still to be made.
    const bool made_by_the_run =
        request.parents && !std::filesystem::is_directory(path_of(request.form.folder), error);
    if (verdict.refusal && (!made_by_the_run || verdict.refusal->ended == outcome::refused))
        return {verdict.refusal, exit_status_of(*verdict.refusal, 0)};
    if (!verdict.stop || made_by_the_run)
        return {};
    message stop{message_kind::error, "Error", verdict.stop->text};
    stop.ended = outcome::failed;
    // Status 0 beside a message means that the batch would begin and stop later; dry_run tells the
    // two cases apart by it.
    return {stop, 0, !verdict.stop->certain};
}

std::string json_text_or_null(const std::optional<message>& shown) {
    return shown ? json_string(shown->text) : "null";
}

} // namespace

dry_run_end dry_run(const cli_request& request,
                    const std::function<bool(std::string_view text)>& out) {
    if (auto refused = refusal_of(request))
        return {refused, 2};
    const dry_run_end end = verdict_on(request);
    if (end.status == 2)
        return end;
    // With a seed the extensions can be foretold, so the placeholder is for a random extension
    // without one.
    const bool ext_drawn = request.form.ext == random_ext && !request.extras.seed;
    batch_request asked = request_of(request.form, names_of(request), request.extras);
    // Without a seed, sizes are decided just where the smallest equals the largest, as with 4K for
    // both.
    const bool sizes_known = request.extras.seed || asked.min_size == asked.max_size;
    if (ext_drawn)
        asked.selected_ext = "<drawn>";
    json_path_array paths("names");
    std::string sizes;
    try {
        // JSON needs the whole list before it can print, so its branch always goes on; the text
        // branch passes on the answer of out, which can end the walk.
        each_planned_file(asked, asked.files_len, [&](const std::string& path, std::int64_t size) {
            if (request.json) {
                paths.add(path);
                sizes += (sizes.empty() ? "" : ", ") + std::to_string(size);
                return true;
            }
            return out(sizes_known ? fmt::format("{}\t{}\n", size, path) : path + "\n");
        });
    } catch (const std::exception& e) {
        message failed{message_kind::error, "Error", e.what()};
        failed.ended = outcome::failed;
        return {failed, 1};
    }
    // At most one of the three JSON members below is not null: "failure" for a nonzero status,
    // "stop" for a certain later stop, "may_stop" for a possible one.
    const bool stops = end.refusal && end.status == 0;
    if (request.json)
        out(fmt::format("{{\"outcome\": \"dry_run\", \"folder\": {}, \"files\": {}, \"seed\": {}"
                        "{}, \"sizes\": {}, \"failure\": {}, \"stop\": {}, \"may_stop\": {}}}\n",
                        json_string(asked.folder), asked.files_len,
                        request.extras.seed ? std::to_string(*request.extras.seed) : "null",
                        paths.member(), sizes_known ? "[" + sizes + "]" : "null",
                        stops ? "null" : json_text_or_null(end.refusal),
                        stops && !end.maybe ? json_text_or_null(end.refusal) : "null",
                        stops && end.maybe ? json_text_or_null(end.refusal) : "null"));
    return end;
}

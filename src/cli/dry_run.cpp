#include "dry_run.h"

#include "cli_output.h"
#include "cli_refusals.h"
#include "file_list.h"
#include "generator.h"
#include "json_text.h"
#include "shown_text.h"

#include <filesystem>
#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;

message failed(std::string text) {
    message shown{message_kind::error, "Error", std::move(text)};
    shown.ended = outcome::failed;
    shown.complete_text = shown.text;
    return shown;
}

// A path from UTF-8 text, on every platform.
fs::path path_of(const std::string& text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// The failure the batch would meet at a file: its folder missing, or its name taken.
std::optional<message> file_failure(const std::string& folder, const std::string& path, bool first,
                                    bool ext_drawn) {
    std::error_code error;
    if (first && !fs::is_directory(path_of(folder.empty() ? "/" : folder), error))
        return failed(fmt::format("Cannot create '{}': the folder '{}' does not exist",
                                  shown_text(path), shown_text(folder)));
    if (!ext_drawn && fs::symlink_status(path_of(path), error).type() != fs::file_type::not_found)
        return failed(fmt::format("Cannot create '{}': a file of that name exists; nothing is "
                                  "replaced, and the batch would stop there",
                                  shown_text(path)));
    return std::nullopt;
}

} // namespace

dry_run_end dry_run(const cli_request& request,
                    const std::function<bool(std::string_view text)>& out) {
    if (auto refused = refusal_of(request))
        return {refused, 2};
    const bool ext_drawn = request.form.ext == random_ext && !request.extras.seed;
    batch_request asked = request_of(request.form, names_of(request), request.extras);
    const bool sizes_known = request.extras.seed || asked.min_size == asked.max_size;
    if (ext_drawn)
        asked.selected_ext = "<drawn>";
    json_path_array paths("names");
    std::string sizes;
    // Where the batch would fail: at its first file, before it writes anything, or at a later one.
    std::optional<message> failure, stop;
    bool first = true;
    try {
        each_planned_file(asked, asked.files_len, [&](const std::string& path, std::int64_t size) {
            if (!failure && !stop && !request.parents && (first || !ext_drawn))
                (first ? failure : stop) = file_failure(asked.folder, path, first, ext_drawn);
            first = false;
            if (request.json) {
                paths.add(path);
                sizes += (sizes.empty() ? "" : ", ") + std::to_string(size);
                return true;
            }
            return out(sizes_known ? fmt::format("{}\t{}\n", size, path) : path + "\n");
        });
    } catch (const batch_refused& e) {
        return {failed(e.what()), 2};
    } catch (const std::exception& e) {
        return {failed(e.what()), 1};
    }
    if (request.json)
        out(fmt::format("{{\"outcome\": \"dry_run\", \"folder\": {}, \"files\": {}, \"seed\": {}"
                        "{}, \"sizes\": {}, \"failure\": {}, \"stop\": {}}}\n",
                        json_string(asked.folder), asked.files_len,
                        request.extras.seed ? std::to_string(*request.extras.seed) : "null",
                        paths.member(), sizes_known ? "[" + sizes + "]" : "null",
                        failure ? json_string(failure->text) : "null",
                        stop ? json_string(stop->text) : "null"));
    if (stop)
        return {stop, 0};
    return {failure, failure ? 1 : 0};
}

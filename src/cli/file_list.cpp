/*
 * Names a batch's files from its plan instead of reading the folder, and collects paths for JSON.
 * each_file_left replays the plan with the seed the message reports, since a batch run without
 * --seed drew its own. json_path_array grows two parallel lists and decides in member whether the
 * second is shown.
 */
#include "file_list.h"

#include "cli_refusals.h"
#include "generator.h"
#include "json_text.h"

#include <fmt/format.h>

void each_file_left(const cli_request& request, const message& shown,
                    const std::function<bool(const std::string& path)>& each) {
    // Without the seed the names cannot be drawn again, so nothing is listed.
    if (!shown.facts.seed)
        return;
    const std::int64_t complete = shown.left ? shown.left->files : shown.facts.files;
    batch_extras drawn = request.extras;
    drawn.seed = shown.facts.seed;
    bool going = true;
    each_planned_file(request_of(request.form, names_of(request), drawn), complete,
                      [&](const std::string& path, std::int64_t) { return going = each(path); });
    if (going && shown.left && shown.left->stopped)
        each(shown.left->stopped->path);
}

void json_path_array::add(const std::string& path) {
    const bool utf8 = is_utf8(path);
    const std::string_view comma = names_.empty() ? "" : ", ";
    names_ += std::string(comma) + json_string(path);
    // The null keeps both arrays in step: "a" and then the single byte 0xFF give [null, "/w=="].
    bytes_ += std::string(comma) + (utf8 ? "null" : json_string(base64(path)));
    any_bytes_ = any_bytes_ || !utf8;
}

std::string json_path_array::member() const {
    std::string out = fmt::format(", \"{}\": [{}]", name_, names_);
    if (any_bytes_)
        out += fmt::format(", \"{}_bytes\": [{}]", name_, bytes_);
    return out;
}

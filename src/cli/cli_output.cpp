/*
 * Turns the message a batch ended with into what the command reports: plain text, one line of
 * JSON, or an exit status. text_of and json_of take their wording from the same whole_text, so
 * both tell the same story. The helpers above them return finished JSON, quotes or null included,
 * which json_of sets into its object as it is.
 */
#include "cli_output.h"

#include "json_text.h"
#include "terminal_text.h"

#include <fmt/format.h>

namespace {

std::string_view name_of(outcome ended) {
    switch (ended) {
    case outcome::succeeded:
        return "success";
    case outcome::cancelled:
        return "cancelled";
    case outcome::refused:
        return "refused";
    case outcome::failed:
        break;
    }
    return "failed";
}

// The words are values in the JSON output, so changing one changes what scripts read.
std::string_view reason_name(batch_left::reason why) {
    switch (why) {
    case batch_left::reason::no_room:
        return "no_room";
    case batch_left::reason::exists:
        return "exists";
    case batch_left::reason::device:
        return "device";
    case batch_left::reason::moved:
        return "moved";
    case batch_left::reason::other:
        break;
    }
    return "other";
}

// The result is JSON already: a success gives a bare null, anything else a quoted word. A failure
// that left no details counts as "other".
std::string reason_of(const message& shown, const ending_facts& how) {
    switch (shown.ended) {
    case outcome::succeeded:
        return "null";
    case outcome::cancelled:
        return json_string("signal");
    case outcome::refused:
        return json_string("usage");
    case outcome::failed:
        break;
    }
    (void)how;
    return json_string(shown.left ? reason_name(shown.left->why) : "other");
}

std::string left_behind(const message& shown) {
    if (!shown.left || !shown.left->stopped)
        return "null";
    const batch_left::stopped_file& file = *shown.left->stopped;
    // Doubled braces print one, so the object's own brace comes just before its path member.
    return fmt::format("{{{}, \"bytes\": {}, \"size\": {}}}", json_path_member("path", file.path),
                       file.written, file.size);
}

// "not_safe": the paths; and where one is not UTF-8, "not_safe_bytes": each path's exact bytes in
// base64, in the same order, null for each that is UTF-8.
std::string not_safe(const message& shown) {
    const std::vector<std::string> none;
    // Both sides are const objects of one type, so paths refers to the list without copying it;
    // none has to live as long as paths does.
    const std::vector<std::string>& paths = shown.left ? shown.left->not_safe : none;
    std::vector<std::string> texts, bytes;
    bool all_utf8 = true;
    for (const std::string& path : paths) {
        texts.push_back(json_string(path));
        // Each path adds one entry to both lists, so an index means the same file in each. A UTF-8
        // path followed by one that is the single byte FF gives [null, "/w=="].
        bytes.push_back(is_utf8(path) ? "null" : json_string(base64(path)));
        all_utf8 = all_utf8 && is_utf8(path);
    }
    std::string out = fmt::format("\"not_safe\": [{}]", fmt::join(texts, ", "));
    if (!all_utf8)
        out += fmt::format(", \"not_safe_bytes\": [{}]", fmt::join(bytes, ", "));
    return out;
}

// The reference points into the message, so it must not outlive it.
const std::string& whole_text(const message& shown) {
    return shown.complete_text.empty() ? shown.text : shown.complete_text;
}

} // namespace

// The names that may occur in the message's text, which text_of passes to for_terminal along with
// it. Some may be empty, as the folder and the first and last names are added unchecked.
std::vector<std::string> names_in(const message& shown) {
    std::vector<std::string> names{shown.folder, shown.facts.first, shown.facts.last};
    if (shown.left) {
        names.insert(names.end(), shown.left->not_safe.begin(), shown.left->not_safe.end());
        if (shown.left->stopped)
            names.push_back(shown.left->stopped->path);
    }
    return names;
}

std::string text_of(const message& shown, bool terminal) {
    std::string out = shown.ended == outcome::cancelled ? "Cancelled: " : "";
    out += whole_text(shown);
    if (!shown.summary.empty())
        out += "\n" + shown.summary;
    out += "\n";
    // Away from a terminal the text goes out unchanged, so a script gets the names byte for byte.
    return terminal ? for_terminal(out, names_in(shown)) : out;
}

std::string json_of(const message& shown, const ending_facts& how) {
    const batch_facts& facts = shown.facts;
    // how.members follows the seed with nothing between them, so it must be empty or begin with
    // its own comma. A usage error overrides both outcome and reason, whatever the message says.
    return fmt::format("{{\"outcome\": {}, \"reason\": {}, \"signal\": {}, \"message\": {}, {}, "
                       "\"files\": {}, \"bytes\": {}, \"seconds\": {:.3f}, {}, {}, "
                       "\"left_behind\": {}, {}, \"seed\": {}{}}}\n",
                       json_string(how.usage ? "refused" : name_of(shown.ended)),
                       how.usage ? json_string("usage") : reason_of(shown, how),
                       how.stop_status ? json_string(signal_name(how.stop_status)) : "null",
                       json_string(whole_text(shown)), json_path_member("folder", shown.folder),
                       facts.files, facts.bytes, facts.seconds,
                       json_path_member("first", facts.first), json_path_member("last", facts.last),
                       left_behind(shown), not_safe(shown),
                       facts.seed ? std::to_string(*facts.seed) : "null", how.members);
}

int exit_status_of(const message& shown, int stop_status) {
    switch (shown.ended) {
    case outcome::succeeded:
        return 0;
    case outcome::cancelled:
        // Without a signal's status, a cancelled batch ends like Ctrl+C: 128 + 2 = 130. A failed
        // one gives 1 even when there is a stop_status.
        return stop_status != 0 ? stop_status : 130;
    case outcome::refused:
        return 2;
    case outcome::failed:
        break;
    }
    return 1;
}

// The status is 128 plus the signal's number, so 143 gives 15, SIGTERM. A number not listed is
// written out: 140 gives "signal 12".
std::string signal_name(int stop_status) {
    switch (stop_status - 128) {
    case 1:
        return "SIGHUP";
    case 2:
        return "SIGINT";
    case 13:
        return "SIGPIPE";
    case 15:
        return "SIGTERM";
    }
    return fmt::format("signal {}", stop_status - 128);
}

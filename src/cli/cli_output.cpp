#include "cli_output.h"

#include <fmt/format.h>

namespace {

// A JSON string: quotes, backslashes and control characters escaped, UTF-8 as it is.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out += {'\\', c};
        else if (c == '\n')
            out += "\\n";
        else if (byte < 0x20)
            out += fmt::format("\\u{:04x}", byte);
        else
            out += c;
    }
    return out + "\"";
}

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

} // namespace

std::string text_of(const message& shown) {
    std::string out = shown.ended == outcome::cancelled ? "Cancelled: " : "";
    out += shown.complete_text.empty() ? shown.text : shown.complete_text;
    if (!shown.summary.empty())
        out += "\n" + shown.summary;
    return out + "\n";
}

std::string json_of(const message& shown) {
    std::string not_safe;
    for (const std::string& line : shown.unsafe)
        not_safe += (not_safe.empty() ? "" : ", ") + quoted(line);
    const batch_facts& facts = shown.facts;
    return fmt::format("{{\"outcome\": {}, \"message\": {}, \"files\": {}, \"bytes\": {}, "
                       "\"seconds\": {:.3f}, \"first\": {}, \"last\": {}, \"not_safe\": [{}]}}\n",
                       quoted(name_of(shown.ended)),
                       quoted(shown.complete_text.empty() ? shown.text : shown.complete_text),
                       facts.files, facts.bytes, facts.seconds, quoted(facts.first),
                       quoted(facts.last), not_safe);
}

int exit_status_of(const message& shown, int stop_status) {
    switch (shown.ended) {
    case outcome::succeeded:
        return 0;
    case outcome::cancelled:
        return stop_status != 0 ? stop_status : 130;
    case outcome::refused:
        return 2;
    case outcome::failed:
        break;
    }
    return 1;
}

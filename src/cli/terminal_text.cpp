/*
 * Turns names and messages into text whose control bytes and invalid UTF-8 are written out as
 * visible escapes. One test of a byte decides it: a name without such a byte passes unchanged, and
 * another is built from plain runs and $'...' runs. A whole message first gets its known names
 * quoted, then whatever is left escaped byte by byte.
 */
#include "terminal_text.h"

#include "shown_text.h"

#include <algorithm>
#include <fmt/format.h>

namespace {

bool special(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    return utf8_length(text, at) == 0 || byte < 0x20 || byte == 0x7f;
}

// A byte as bash's $'...' writes it.
std::string escaped(unsigned char byte) {
    switch (byte) {
    case '\a':
        return "\\a";
    case '\b':
        return "\\b";
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\v':
        return "\\v";
    case '\f':
        return "\\f";
    case '\r':
        return "\\r";
    // Octal is padded to three digits, so 0x1b gives \033 and a digit that follows is not read
    // into the escape.
    default:
        return fmt::format("\\{:03o}", byte);
    }
}

// The inside of the quotes: runs of special bytes as $'...' between closed and reopened quotes.
std::string inside_quotes(std::string_view name) {
    std::string out;
    for (std::size_t at = 0; at < name.size();) {
        if (!special(name, at)) {
            const std::size_t length = utf8_length(name, at);
            out += name[at] == '\'' ? std::string("'\\''") : std::string(name.substr(at, length));
            at += length;
            continue;
        }
        // The open quote is closed before the run and reopened after it: x, 0x1b, y becomes
        // x'$'\033''y, which the caller's outer quotes complete.
        out += "'$'";
        for (; at < name.size() && special(name, at); ++at)
            out += escaped(static_cast<unsigned char>(name[at]));
        out += "''";
    }
    return out;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that holds from cannot loop;
    // from must not be empty.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

bool needs_quoting(std::string_view name) {
    for (std::size_t at = 0; at < name.size();
         at += std::max<std::size_t>(utf8_length(name, at), 1))
        if (special(name, at))
            return true;
    return false;
}

std::string quoted_for_terminal(std::string_view name) {
    return needs_quoting(name) ? fmt::format("'{}'", inside_quotes(name)) : std::string(name);
}

std::string for_terminal(std::string text, std::vector<std::string> names) {
    // A path holds its folder's name: the longer names first, so that each is found whole.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& name : names) {
        if (name.empty() || !needs_quoting(name))
            continue;
        const std::string shown = shown_text(name);
        // The quoted form goes first, since the bare pass would put a second pair of quotes inside
        // the existing ones.
        replace_all(text, fmt::format("'{}'", shown), fmt::format("'{}'", inside_quotes(shown)));
        replace_all(text, shown, quoted_for_terminal(shown));
    }
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '\n' && special(text, at)) {
            out += escaped(static_cast<unsigned char>(text[at++]));
            continue;
        }
        const std::size_t length = std::max<std::size_t>(utf8_length(text, at), 1);
        out.append(text, at, length);
        at += length;
    }
    return out;
}

/*
 * Writes JSON text from bytes that may not be UTF-8, keeping the exact bytes beside it where
 * needed. json_string and is_utf8 both step through the text by utf8_length, where 0 marks a byte
 * outside any well-formed sequence. json_path_member adds the base64 form just when is_utf8 fails,
 * as json_string has then lost those bytes.
 */
#include "json_text.h"

#include "shown_text.h"

#include <fmt/format.h>

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8_length(text, at);
        const char c = text[at];
        if (length == 0)
            out += "\\ufffd";
        else if (c == '"' || c == '\\')
            out += {'\\', c};
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
        else
            out.append(text.substr(at, length));
        // A bad byte has length 0, so the step of at least 1 keeps the loop moving and gives each
        // such byte its own replacement.
        at += std::max<std::size_t>(length, 1);
    }
    return out + "\"";
}

bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8_length(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string base64(std::string_view bytes) {
    static constexpr std::string_view digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        std::uint32_t group = 0;
        const std::size_t taken = std::min<std::size_t>(3, bytes.size() - at);
        for (std::size_t i = 0; i < 3; ++i)
            group = group << 8 |
                    (i < taken ? static_cast<unsigned char>(bytes[at + i]) : std::uint32_t{0});
        // Taken bytes give one digit more than their number, and padding fills the rest: "M" alone
        // is the group 0x4D0000, digits 19 and 16, so "TQ==".
        for (std::size_t i = 0; i < 4; ++i)
            out += i <= taken ? digits[group >> (18 - 6 * i) & 0x3f] : '=';
    }
    return out;
}

std::string json_path_member(std::string_view key, std::string_view path) {
    std::string out = fmt::format("{}: {}", json_string(key), json_string(path));
    if (!is_utf8(path))
        out += fmt::format(", {}: {}", json_string(std::string(key) + "_bytes"),
                           json_string(base64(path)));
    return out;
}

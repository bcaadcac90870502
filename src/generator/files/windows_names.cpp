#include "windows_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fmt/format.h>

namespace {

constexpr std::string_view refused = R"(<>:"|?*)";

constexpr std::array<std::string_view, 24> devices{
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8",
    "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "COM0", "LPT0"};

bool same_letters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

// The name up to its first dot, without the spaces Windows drops before it.
std::string_view stem(std::string_view name) {
    std::string_view out = name.substr(0, name.find('.'));
    while (!out.empty() && out.back() == ' ')
        out.remove_suffix(1);
    return out;
}

bool is_device(std::string_view name) {
    const std::string_view base = stem(name);
    // COM and LPT with a superscript digit, in UTF-8, are devices too.
    for (const std::string_view port : {"COM", "LPT"})
        for (const std::string_view digit : {"\u00b9", "\u00b2", "\u00b3"})
            if (base.size() == port.size() + digit.size() &&
                same_letters(base.substr(0, 3), port) && base.substr(3) == digit)
                return true;
    return std::any_of(devices.begin(), devices.end(),
                       [&](std::string_view device) { return same_letters(base, device); });
}

// NTFS, ReFS and FAT alike take names of up to 255 UTF-16 units.
constexpr std::size_t longest_name = 255;

// The name's length in UTF-16 units: a character beyond U+FFFF takes two. A byte that begins no
// character of UTF-8 counts as one, though such a name fails as no UTF-8 anyway.
std::size_t utf16_length(std::string_view name) {
    std::size_t units = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace

std::optional<std::string> windows_name_fault(std::string_view path) {
    const std::string_view name = path.substr(path.find_last_of("/\\") + 1);
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20)
            return "Windows allows no control character in a file name";
        if (refused.find(c) != std::string_view::npos)
            return fmt::format("Windows allows no '{}' in a file name", c);
    }
    if (!name.empty() && (name.back() == '.' || name.back() == ' '))
        return "Windows allows no file name that ends in a dot or a space";
    if (utf16_length(name) > longest_name)
        return fmt::format("Windows allows no file name longer than {} characters", longest_name);
    if (is_device(name))
        return fmt::format("'{}' is the name of a device on Windows, not of a file", stem(name));
    return std::nullopt;
}

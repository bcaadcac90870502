#include "shown_text.h"

std::string shown_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        out += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
    return out;
}

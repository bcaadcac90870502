#include "file_error.h"

#include "generator.h"

#include <fmt/format.h>
#include <system_error>

std::string shown_path(const std::string& path) {
    std::string out;
    for (char c : path)
        out += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
    return out;
}

void fail(std::string_view operation, const std::string& path, int error) {
    throw generate_error(fmt::format("Cannot {} '{}': {}", operation, shown_path(path),
                                     std::generic_category().message(error)));
}

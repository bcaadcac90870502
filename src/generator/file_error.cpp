/*
 * Throws a generate_error built from an error number passed by value, so formatting the text
 * cannot change the reason.
 */
#include "file_error.h"

#include "generator.h"
#include "shown_text.h"

#include <fmt/format.h>
#include <system_error>

void fail(std::string_view operation, const std::string& path, int error) {
    throw generate_error(fmt::format("Cannot {} '{}': {}", operation, shown_text(path),
                                     std::generic_category().message(error)));
}

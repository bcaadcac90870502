#include "file_error.h"

#include "shown_text.h"

#include <fmt/format.h>
#include <system_error>

namespace {

std::string message(std::string_view operation, const std::string& path, std::string_view reason) {
    return fmt::format("Cannot {} '{}': {}", operation, shown_text(path), reason);
}

} // namespace

void fail_because(std::string_view operation, const std::string& path, std::string_view reason) {
    throw generate_error(message(operation, path, reason));
}

void fail(std::string_view operation, const std::string& path, int error) {
    fail_because(operation, path, std::generic_category().message(error));
}

void fail_device(std::string_view operation, const std::string& path, int error) {
    throw device_failure(message(operation, path, std::generic_category().message(error)));
}

void refuse_nul(const std::string& path) {
    if (path.find('\0') != std::string::npos)
        fail_because("create", path, "the path contains a NUL character");
}

/*
 * Each failure is worded by failure_text, and the type of the exception thrown tells a caller
 * which kind it was.
 */
#include "file_error.h"

#include "shown_text.h"

#include <cerrno>
#include <fmt/format.h>
#include <system_error>

std::string failure_text(std::string_view operation, const std::string& path,
                         std::string_view reason) {
    return fmt::format("Cannot {} '{}': {}", operation, shown_text(path), reason);
}

void fail_because(std::string_view operation, const std::string& path, std::string_view reason) {
    throw generate_error(failure_text(operation, path, reason));
}

void fail(std::string_view operation, const std::string& path, int error) {
    // EEXIST from any operation other than "create" falls through to the plain generate_error
    // below.
    if (operation == "create" && error == EEXIST)
        throw name_exists(failure_text(operation, path, std::generic_category().message(error)));
    if (error == EROFS)
        throw read_only_refusal(
            failure_text(operation, path, std::generic_category().message(error)));
    fail_because(operation, path, std::generic_category().message(error));
}

// The error's value picks no other type here: EROFS, which fail turns into read_only_refusal,
// stays a device_failure.
void fail_device(std::string_view operation, const std::string& path, int error) {
    throw device_failure(failure_text(operation, path, std::generic_category().message(error)));
}

void fail_no_folder(const std::string& file, const std::string& folder) {
    // The folder needs its own shown_text, since failure_text applies it to the path but takes the
    // reason as given.
    fail_because("create", file, fmt::format("the folder '{}' does not exist", shown_text(folder)));
}

void refuse_nul(const std::string& path) {
    if (path.find('\0') != std::string::npos)
        fail_because("create", path, "the path contains a NUL character");
}

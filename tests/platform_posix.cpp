#include "platform.h"

#include <sys/stat.h>
#include <system_error>

std::string os_reason(int posix_error, unsigned long) {
    return std::generic_category().message(posix_error);
}

std::uintmax_t allocated_bytes(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return 0;
    return static_cast<std::uintmax_t>(st.st_blocks) * 512;
}

bool names_may_hold(char c) {
    return c != '/' && c != '\0';
}

bool backslash_leads_into_a_folder() {
    return false;
}

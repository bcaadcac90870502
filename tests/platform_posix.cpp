/*
 * Answers the tests' platform questions with POSIX calls, and captures standard error by pointing
 * descriptor 2 at a temporary file.
 */
#include "platform.h"

#include <cstdio>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

std::string os_reason(int posix_error, unsigned long) {
    return std::generic_category().message(posix_error);
}

std::uintmax_t allocated_bytes(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return 0;
    // st_blocks counts units of 512 bytes, not of st_blksize: 8 give 4096.
    return static_cast<std::uintmax_t>(st.st_blocks) * 512;
}

bool names_may_hold(char c) {
    return c != '/' && c != '\0';
}

bool backslash_leads_into_a_folder() {
    return false;
}

// Standard error on a temporary file for as long as run runs.
std::string written_to_standard_error(const std::function<void()>& run) {
    std::fflush(stderr);
    std::FILE* kept = std::tmpfile();
    const int saved = ::dup(2);
    ::dup2(::fileno(kept), 2);
    run();
    // Text still buffered must leave before descriptor 2 is restored, or the capture would miss
    // it.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string out;
    // Descriptor 2 shared this file's offset, so writes left it at the end.
    std::rewind(kept);
    for (int c = std::fgetc(kept); c != EOF; c = std::fgetc(kept))
        out += static_cast<char>(c);
    std::fclose(kept);
    return out;
}

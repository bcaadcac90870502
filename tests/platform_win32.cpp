#include "platform.h"
#include "win32_text.h"
#include "windows_names.h"

#include <cstdio>
#include <io.h>
#include <windows.h>

std::string os_reason(int, unsigned long windows_error) {
    return windows_reason(windows_error);
}

// The size on disk, which is smaller than the file for a sparse or compressed one.
std::uintmax_t allocated_bytes(const std::filesystem::path& file) {
    DWORD high = 0;
    const DWORD low = ::GetCompressedFileSizeW(file.c_str(), &high);
    if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR)
        return 0;
    return (std::uintmax_t{high} << 32) | low;
}

bool names_may_hold(char c) {
    return !windows_name_fault(std::string("a") + c + "b");
}

bool backslash_leads_into_a_folder() {
    return true;
}

// Standard error on a temporary file for as long as run runs.
std::string written_to_standard_error(const std::function<void()>& run) {
    std::fflush(stderr);
    std::FILE* kept = std::tmpfile();
    const int saved = ::_dup(2);
    ::_dup2(::_fileno(kept), 2);
    run();
    std::fflush(stderr);
    ::_dup2(saved, 2);
    ::_close(saved);
    std::string out;
    std::rewind(kept);
    for (int c = std::fgetc(kept); c != EOF; c = std::fgetc(kept))
        out += static_cast<char>(c);
    std::fclose(kept);
    return out;
}

// Where write-back cannot be steered piece by piece, as on Windows and POSIX systems without
// sync_file_range: there is nothing to start, and waiting for a piece flushes its whole file,
// which covers every piece of it written so far.
#include "device_flush.h"

bool write_back_by_piece() {
    return false;
}

void start_write_back(native_file, const std::string&, std::int64_t, std::int64_t) {}

void wait_write_back(native_file held, const std::string& path, std::int64_t, std::int64_t) {
    flush_file(held, path);
}

#include "zero_file.h"

void write_zero_file(const std::string& path, std::int64_t size) {
    const native_file file = create_new_file(path);
    try {
        write_zeros(file, path, size);
    } catch (...) {
        abandon_file(file);
        throw;
    }
    close_file(file, path);
}

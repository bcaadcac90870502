// Creates a new file and fills it with zero bytes, never touching an existing entry.
#pragma once

#include <cstdint>
#include <string>

// Writes size zero bytes to fd, looping over short writes and EINTR; path only names the file in
// errors. Throws generate_error.
void write_zeros(int fd, const std::string& path, std::int64_t size);

// Creates path exclusively (an existing file, folder or link there is a failure, left as it was),
// writes size zero bytes and closes it, on failure too. Throws generate_error.
void write_zero_file(const std::string& path, std::int64_t size);

// Creates new files and fills them with zero bytes, never touching an existing entry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Creates path exclusively for writing: an existing file, folder or link there is a failure and
// is left as it was. Throws generate_error.
int create_new_file(const std::string& path);

// Told the offset and length of each piece just written; returns whether to go on.
using piece_written = std::function<bool(std::int64_t offset, std::int64_t length)>;

// Writes size zero bytes to fd, looping over short writes and EINTR. Returns false when
// after_piece stopped it early. path only names the file in errors. Throws generate_error.
bool write_zeros(int fd, const std::string& path, std::int64_t size,
                 const piece_written& after_piece = {});

// Closes fd and reports what close reports. Throws generate_error.
void close_file(int fd, const std::string& path);

// Creates path, writes size zero bytes and closes it, on failure too. Throws generate_error.
void write_zero_file(const std::string& path, std::int64_t size);

// What the POSIX back ends of write_back.h share.
#pragma once

#include <string>

// A second descriptor of a file being written, so that it can be waited for and flushed after
// the writer has closed its own. Throws generate_error naming path when none can be had.
struct held_descriptor {
    held_descriptor(int original, const std::string& path);
    ~held_descriptor();
    held_descriptor(const held_descriptor&) = delete;
    held_descriptor& operator=(const held_descriptor&) = delete;

    int fd;
};

// For back ends that can only flush a whole file: how far a file is written and how far flushed,
// so that one flush serves every piece written before it.
#pragma once

#include <algorithm>
#include <cstdint>

struct flush_marks {
    void written(std::int64_t offset, std::int64_t length) {
        written_to = std::max(written_to, offset + length);
    }
    // Whether the piece is still only in memory.
    bool waiting(std::int64_t offset, std::int64_t length) const {
        return offset + length > flushed_to;
    }
    // Whether anything written is still only in memory. After a flush for the last piece there
    // is nothing, the file's size included.
    bool unflushed() const { return flushed_to < written_to; }
    void flushed() { flushed_to = written_to; }

    std::int64_t written_to = 0, flushed_to = 0;
};

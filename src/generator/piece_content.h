// The bytes of a file's pieces: zeros, which the platform writes from its own buffer of them, or
// the file's random content, made piece by piece into a buffer of the batch's own.
#pragma once

#include "batch_request.h"
#include "random_content.h"

#include <cstdint>
#include <memory>
#include <optional>

class piece_content {
  public:
    piece_content(content_kind kind, std::uint64_t seed);

    // The file whose pieces come next, from its first byte.
    void start_file(std::int64_t number);

    // The file's next length bytes, at most largest_piece, aligned and padded as write_bytes
    // takes them; null for zeros. Valid until the next call.
    const char* next(std::int64_t length);

  private:
    struct buffer_free {
        void operator()(char* bytes) const;
    };

    content_kind kind_;
    std::uint64_t seed_;
    std::optional<random_content> file_;
    std::unique_ptr<char, buffer_free> buffer_; // from the first random piece on
};

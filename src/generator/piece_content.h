// The bytes of a file's pieces: zeros, which the platform writes from its own buffer of them, or
// the file's random content, made into buffers of the batch's own: each next piece on a thread of
// its own while the one before it is written, so that making the bytes costs the batch no time
// where the device takes them more slowly than they are made.
#pragma once

#include "batch_request.h"
#include "random_content.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class piece_content {
  public:
    piece_content(content_kind kind, std::uint64_t seed);
    ~piece_content();
    piece_content(const piece_content&) = delete;
    piece_content& operator=(const piece_content&) = delete;

    // The file whose pieces come next, and its size.
    void start_file(std::int64_t number, std::int64_t size);

    // The file's length bytes from offset, at most largest_piece, aligned and padded as
    // write_bytes takes them; null for zeros. Valid until the next call. Throws generate_error
    // when there is no memory for them.
    const char* next(std::int64_t offset, std::int64_t length);

  private:
    struct buffer_free {
        void operator()(char* bytes) const;
    };
    using buffer = std::unique_ptr<char, buffer_free>;
    struct piece {
        std::int64_t number, offset, length;
    };
    void make_ahead(std::stop_token stop);
    void ask_ahead(std::int64_t offset, std::int64_t length);

    content_kind kind_;
    std::uint64_t seed_;
    std::int64_t number_ = 0, size_ = 0;
    buffer current_, ahead_; // the piece handed out, and the one made ahead of it
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<piece> asked_, made_; // for ahead_: to be made, and made
    bool making_ = false;
    std::jthread helper_; // last, for random content only
};

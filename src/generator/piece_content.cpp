#include "piece_content.h"

#include "new_file.h"

#include <new>

namespace {

// What writes around the page cache need of memory on every system.
constexpr std::align_val_t alignment{4096};

} // namespace

void piece_content::aligned_delete::operator()(char* bytes) const {
    ::operator delete(bytes, alignment);
}

piece_content::piece_content(content_kind kind, std::uint64_t seed) : kind_(kind), seed_(seed) {}

void piece_content::start_file(std::int64_t number) {
    if (kind_ == content_kind::random)
        file_.emplace(seed_, number);
}

const char* piece_content::next(std::int64_t length) {
    if (kind_ == content_kind::zeros)
        return nullptr;
    if (!buffer_)
        buffer_.reset(static_cast<char*>(::operator new(largest_piece, alignment)));
    file_->fill(buffer_.get(), static_cast<std::size_t>(length));
    return buffer_.get();
}

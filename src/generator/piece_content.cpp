#include "piece_content.h"

#include "new_file.h"

#include "generate_error.h"

void piece_content::buffer_free::operator()(char* bytes) const {
    free_piece_buffer(bytes);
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
        buffer_.reset(new_piece_buffer());
    if (!buffer_)
        throw generate_error("There is no memory for the random content of the files.");
    file_->fill(buffer_.get(), static_cast<std::size_t>(length));
    return buffer_.get();
}

/*
 * Gives out a file's pieces one at a time, while for random content a helper thread fills a second
 * buffer with the piece expected next. next() waits until the helper is idle, swaps the buffers if
 * the guess was right or fills the current one itself if not, then asks for the piece after it.
 * start_file() comes before a file's first piece, as its number picks the bytes and its size ends
 * the asking ahead. mutex_ guards the request state; the bytes are made outside it.
 */
#include "piece_content.h"

#include "generate_error.h"
#include "new_file.h"

void piece_content::buffer_free::operator()(char* bytes) const {
    free_piece_buffer(bytes);
}

piece_content::piece_content(content_kind kind, std::uint64_t seed) : kind_(kind), seed_(seed) {
    if (kind_ != content_kind::random)
        return;
    current_.reset(new_piece_buffer());
    ahead_.reset(new_piece_buffer());
    helper_ = std::jthread([this](std::stop_token stop) { make_ahead(stop); });
}

piece_content::~piece_content() {
    if (helper_.joinable()) {
        helper_.request_stop();
        helper_.join();
    }
}

void piece_content::start_file(std::int64_t number, std::int64_t size) {
    number_ = number;
    size_ = size;
}

const char* piece_content::next(std::int64_t offset, std::int64_t length) {
    if (kind_ == content_kind::zeros)
        return nullptr;
    // Thrown before anything is asked for, so the helper never fills a null buffer.
    if (!current_ || !ahead_)
        throw generate_error("There is no memory for the random content of the files.");
    std::unique_lock lock(mutex_);
    // Waiting for the piece asked for ahead costs no more than making it here.
    changed_.wait(lock, [&] { return !making_ && !asked_; });
    // A longer piece serves too: 128 KiB made ahead covers a call for 64 KiB at the same offset.
    const bool ready =
        made_ && made_->number == number_ && made_->offset == offset && made_->length >= length;
    made_.reset();
    if (ready) {
        std::swap(current_, ahead_);
    } else {
        lock.unlock();
        random_content(seed_, number_)
            .fill(offset, current_.get(), static_cast<std::size_t>(length));
        lock.lock();
    }
    ask_ahead(offset + length, length);
    return current_.get();
}

// The next piece is most likely as long as this one, as the pace changes only now and then.
void piece_content::ask_ahead(std::int64_t offset, std::int64_t length) {
    if (offset >= size_)
        return;
    // Cut at the file's end: with 100 KiB in all, 64 KiB from offset 64 KiB becomes 36 KiB.
    asked_ = piece{number_, offset, std::min(length, size_ - offset)};
    changed_.notify_all();
}

void piece_content::make_ahead(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (changed_.wait(lock, stop, [&] { return asked_.has_value(); })) {
        const piece wanted = *asked_;
        asked_.reset();
        // Set before unlocking: asked_ is already empty, so this alone keeps next() from swapping
        // ahead_ away mid-fill.
        making_ = true;
        lock.unlock();
        random_content(seed_, wanted.number)
            .fill(wanted.offset, ahead_.get(), static_cast<std::size_t>(wanted.length));
        lock.lock();
        making_ = false;
        made_ = wanted;
        changed_.notify_all();
    }
}

#include "write_behind.h"

#include "generate_error.h"
#include "write_back.h"

#include <exception>

struct write_behind::tracked_file {
    std::shared_ptr<held_file> held;
    std::string path;
    int pieces_waiting = 0;
    bool complete = false;
};

namespace {

// A slash in the file name pattern leads into a sub-folder, which then holds the new entry.
std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

void observe(const std::string& path) {
    if (flush_observer)
        flush_observer(path);
}

} // namespace

write_behind::write_behind(std::int64_t limit, std::size_t group) : limit_(limit), group_(group) {}

void write_behind::next_file(native_file file, const std::string& path) {
    current_file_ = file;
    current_path_ = path;
    current_.reset();
    folders_.insert(folder_of(path));
}

void write_behind::written(const written_piece& piece) {
    if (!current_)
        current_ = std::make_shared<tracked_file>(
            tracked_file{hold_file(current_file_, current_path_), current_path_});
    if (piece.cached) {
        start_write_back(*current_->held, piece.offset, piece.length);
        pieces_.push_back({current_, piece.offset, piece.length});
        ++current_->pieces_waiting;
        on_the_way_ += piece.length;
    }
    while (on_the_way_ > limit_)
        wait_oldest();
    if (ready_.size() >= group_)
        flush_group();
}

void write_behind::file_done() {
    if (current_) {
        current_->complete = true;
        if (current_->pieces_waiting == 0)
            ready_.push_back(current_);
    }
    current_file_ = -1;
    current_.reset();
    if (ready_.size() >= group_)
        flush_group();
}

void write_behind::forget_current() {
    std::erase_if(pieces_, [this](const piece& p) {
        if (p.file != current_)
            return false;
        on_the_way_ -= p.length;
        return true;
    });
    current_file_ = -1;
    current_.reset();
}

void write_behind::finish(const std::function<void()>& after_each) {
    std::exception_ptr first;
    const auto step = [&](const auto& body) {
        try {
            body();
        } catch (const generate_error&) {
            if (!first)
                first = std::current_exception();
        }
        if (after_each)
            after_each();
    };
    while (!pieces_.empty())
        step([this] { wait_oldest(); });
    while (!ready_.empty())
        step([this] { flush_oldest_ready(); });
    for (const std::string& folder : folders_)
        step([&folder] {
            flush_folder(folder);
            observe(folder);
        });
    folders_.clear();
    if (first)
        std::rethrow_exception(first);
}

void write_behind::wait_oldest() {
    const piece oldest = std::move(pieces_.front());
    pieces_.pop_front();
    on_the_way_ -= oldest.length;
    wait_write_back(*oldest.file->held, oldest.offset, oldest.length);
    if (--oldest.file->pieces_waiting == 0 && oldest.file->complete)
        ready_.push_back(oldest.file);
}

void write_behind::flush_group() {
    // A flush of the device's cache waits behind every write on its way, so the group is flushed
    // with none on its way: each file's flush then costs a fraction of a millisecond, not one
    // write-back of the pieces in flight. The device was busy with them anyway.
    while (!pieces_.empty())
        wait_oldest();
    while (!ready_.empty())
        flush_oldest_ready();
}

void write_behind::flush_oldest_ready() {
    const std::shared_ptr<tracked_file> file = std::move(ready_.front());
    ready_.pop_front();
    flush_file(*file->held);
    observe(file->path);
}

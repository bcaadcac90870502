#include "write_behind.h"

#include "generate_error.h"
#include "write_back.h"

#include <algorithm>
#include <exception>
#include <fmt/format.h>

struct write_behind::tracked_file {
    std::string name;
    std::shared_ptr<held_file> held; // while its data waits for a flush
    int pieces_waiting = 0;
    bool complete = false;
    // Nothing more is to be done for it: it is flushed, empty, failed or removed.
    bool settled = false;
};

namespace {

// Files remembered while an earlier one is not safe yet, in case a failure of that one must remove
// them; at this many, everything is flushed, so that memory stays small in a batch of millions.
constexpr std::size_t max_records = 4096;

// A slash in the file name pattern leads into a sub-folder, which then holds the new entry.
std::string sub_folder_of(const std::string& name) {
    const auto start = name.find_first_not_of('/');
    const auto slash = name.rfind('/');
    return slash == std::string::npos || slash < start ? "" : name.substr(start, slash - start);
}

void observe(const std::string& path) {
    if (flush_observer)
        flush_observer(path);
}

// One line each, the middle left out when there are many.
std::string listed(const std::deque<std::string>& lines) {
    constexpr std::size_t each_end = 5;
    std::string out;
    const auto add = [&](std::string_view line) {
        out += out.empty() ? "" : "\n";
        out += line;
    };
    const bool cut = lines.size() > 2 * each_end + 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (cut && i == each_end)
            add(fmt::format("\u2026 and {} more like these \u2026", lines.size() - 2 * each_end));
        if (!cut || i < each_end || i >= lines.size() - each_end)
            add(lines[i]);
    }
    return out;
}

} // namespace

write_behind::write_behind(const held_folder& folder, std::int64_t limit, std::size_t hold)
    : folder_(folder), limit_(limit), hold_(std::max<std::size_t>(hold, 1)) {}

write_behind::~write_behind() = default;

void write_behind::next_file(native_file file, const std::string& name) {
    current_file_ = file;
    current_ = std::make_shared<tracked_file>();
    current_->name = name;
    records_.push_back(current_);
    folders_.insert(sub_folder_of(name));
}

void write_behind::written(const written_piece& piece) {
    if (!current_->held)
        hold_current();
    if (piece.cached) {
        start_write_back(*current_->held, piece.offset, piece.length);
        pieces_.push_back({current_, piece.offset, piece.length});
        ++current_->pieces_waiting;
        on_the_way_ += piece.length;
    }
    while (on_the_way_ > limit_)
        wait_oldest();
}

void write_behind::file_done() {
    current_->complete = true;
    if (!current_->held)
        current_->settled = true; // empty: only its folder's entry is to be flushed
    else if (current_->pieces_waiting == 0)
        ready_.push_back(current_);
    current_file_ = -1;
    current_.reset();
    drop_safe_records();
    if (held_ >= hold_ || records_.size() >= max_records)
        flush_group();
}

void write_behind::abandon_current() {
    // After a failure of an earlier file, this one is among those that finishing removes;
    // otherwise it is the failing one and stays as far as it got.
    if (!stopped_at_ || stopped_at_ == current_) {
        release(*current_);
        current_->settled = true;
    }
    current_file_ = -1;
    current_.reset();
}

void write_behind::remove_current() {
    release(*current_);
    current_->settled = true;
    records_.pop_back();
    const std::string name = current_->name;
    current_file_ = -1;
    current_.reset();
    remove_new_file(folder_, name);
}

std::string write_behind::finish(bool stopped, const std::function<void()>& after_each) {
    stopped_ = stopped_ || stopped;
    std::exception_ptr lead;
    const auto step = [&](const auto& body) {
        try {
            body();
        } catch (const generate_error&) {
            lead = std::current_exception();
            remove_after_stop();
        }
        if (after_each)
            after_each();
    };
    remove_after_stop();
    while (!pieces_.empty())
        step([this] { wait_oldest(); });
    while (!ready_.empty())
        step([this] { flush_oldest_ready(); });
    for (const std::string& sub : folders_)
        step([&] {
            try {
                flush_folder(folder_, sub);
            } catch (const generate_error& e) {
                failed(nullptr, e);
            }
            observe(sub.empty() ? folder_.path : path_in(folder_, sub));
        });
    folders_.clear();
    records_.clear();
    const std::string rest = listed(unsafe_);
    if (lead) {
        try {
            std::rethrow_exception(lead);
        } catch (const generate_error& e) {
            throw generate_error(rest.empty() ? e.what() : fmt::format("{}\n\n{}", e.what(), rest));
        }
    }
    return rest;
}

void write_behind::hold_current() {
    if (held_ >= hold_)
        flush_group();
    current_->held = hold_file(current_file_, path_in(folder_, current_->name));
    ++held_;
}

void write_behind::wait_oldest() {
    const piece oldest = std::move(pieces_.front());
    pieces_.pop_front();
    on_the_way_ -= oldest.length;
    --oldest.file->pieces_waiting;
    try {
        wait_write_back(*oldest.file->held, oldest.offset, oldest.length);
    } catch (const generate_error& e) {
        failed(oldest.file, e);
        return;
    }
    if (oldest.file->pieces_waiting == 0 && oldest.file->complete)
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
    drop_safe_records();
}

void write_behind::flush_oldest_ready() {
    const std::shared_ptr<tracked_file> file = std::move(ready_.front());
    ready_.pop_front();
    try {
        flush_file(*file->held);
    } catch (const generate_error& e) {
        failed(file, e);
        return;
    }
    observe(path_in(folder_, file->name));
    // A ready file has no piece on its way and is no longer in the ready queue.
    unhold(*file);
    file->settled = true;
}

void write_behind::release(tracked_file& file) {
    std::erase_if(pieces_, [&](const piece& p) {
        if (p.file.get() != &file)
            return false;
        on_the_way_ -= p.length;
        return true;
    });
    std::erase_if(ready_, [&](const auto& ready) { return ready.get() == &file; });
    file.pieces_waiting = 0;
    unhold(file);
}

void write_behind::unhold(tracked_file& file) {
    if (file.held) {
        file.held.reset();
        --held_;
    }
}

void write_behind::failed(const std::shared_ptr<tracked_file>& file, const generate_error& error) {
    if (file) {
        release(*file);
        file->settled = true;
    }
    if (stopped_) {
        unsafe_.push_back(error.what());
        return;
    }
    // The first failure stops the batch at its file; the writer hears of it at once.
    stopped_ = true;
    stopped_at_ = file;
    throw error;
}

void write_behind::remove_after_stop() {
    if (!stopped_at_)
        return;
    const auto at = std::find(records_.begin(), records_.end(), stopped_at_);
    const auto later = at == records_.end() ? records_.begin() : std::next(at);
    for (auto it = later; it != records_.end(); ++it) {
        release(**it);
        (*it)->settled = true;
        try {
            remove_new_file(folder_, (*it)->name);
        } catch (const generate_error& e) {
            unsafe_.push_back(e.what());
        }
    }
    records_.erase(later, records_.end());
}

void write_behind::drop_safe_records() {
    while (!records_.empty() && records_.front()->settled)
        records_.pop_front();
}

#include "batch_files.h"

#include "device_flush.h"
#include "file_error.h"
#include "shown_text.h"

#include <algorithm>
#include <exception>
#include <fmt/format.h>
#include <numeric>

namespace {

// Files remembered while an earlier one is not safe yet, in case a failure must name or remove
// them; at this many, everything is flushed, so that memory stays small in a batch of millions.
constexpr std::size_t max_records = 16384;

// Folders held open for new entries; a pattern that leads each file into a folder of its own
// gets its folders flushed and closed at this many.
constexpr std::size_t max_folders = 64;

constexpr native_file no_file = -1;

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

struct batch_files::folder_record {
    explicit folder_record(held_folder opened) : folder(std::move(opened)) {}
    ~folder_record() { close_folder(folder); }
    folder_record(const folder_record&) = delete;
    folder_record& operator=(const folder_record&) = delete;

    held_folder folder;
    bool new_entries = false; // since its last flush
};

struct batch_files::file_record {
    enum class stage {
        writing,
        complete, // closed; its data waits for its flush
        flushed,  // its data is on the device; its entry waits for its folder's flush
        safe,
        failed, // stays as far as it got, or its data may be lost
    };
    std::string path; // as messages name it
    std::shared_ptr<folder_record> folder;
    std::string entry;          // its name in that folder
    native_file held = no_file; // from its first piece to its flush
    stage at = stage::writing;
    std::string trouble; // why it is not safe, when a failure of its own said so
};

batch_files::batch_files(const std::string& folder, const std::string& first_file,
                         std::int64_t limit, std::size_t hold)
    : folder_(open_folder(folder, first_file)), limit_(limit) {
    hold_ = std::max<std::size_t>(files_to_hold(folder_, hold), 1);
}

batch_files::~batch_files() {
    for (const auto& file : records_)
        release(*file);
    records_.clear();
    folders_.clear();
    close_folder(folder_);
}

bool batch_files::write_file(const std::string& name, std::int64_t size,
                             const piece_done& after_piece) {
    telling_ = &after_piece;
    const struct untelling {
        const piece_done*& told;
        ~untelling() { told = nullptr; }
    } untold{telling_};
    native_file writer;
    file_record& file = create(name, writer);
    bool complete = false;
    try {
        complete = fill_with_zeros(writer, file.path, size, pace_, [&](const written_piece& piece) {
            written(file, writer, piece);
            return after_piece(piece.length);
        });
    } catch (const std::exception& e) {
        abandon_file(writer);
        stop_writing(file, e);
        throw;
    }
    if (!complete) {
        // The batch created this file a moment ago, so removing it loses nothing.
        abandon_file(writer);
        remove(file);
        return false;
    }
    try {
        close_file(writer, file.path);
    } catch (const generate_error& e) {
        failed(&file, e);
        throw;
    }
    file.at = file.held == no_file ? file_record::stage::flushed : file_record::stage::complete;
    drop_safe_records();
    if (records_.size() >= max_records)
        flush_group();
    return true;
}

std::string batch_files::finish(bool stopped, const std::function<void(std::int64_t)>& after_each) {
    stopped_ = stopped_ || stopped;
    std::string lead;
    const auto step = [&](const auto& body) {
        try {
            body();
        } catch (const generate_error& e) {
            lead = e.what();
            remove_after_stop();
        }
        if (after_each)
            after_each(files_to_make_safe());
    };
    remove_after_stop();
    while (!pieces_.empty())
        step([this] { wait_oldest(); });
    // Removing the files after a failing one leaves those before it in place.
    for (std::size_t i = 0; i < records_.size(); ++i)
        if (records_[i]->at == file_record::stage::complete)
            step([&] { flush(*records_[i]); });
    for (const auto& entry : folders_) {
        folder_record& folder = *entry.second;
        step([&] { flush_entries(folder); });
    }
    const std::string rest = unsafe_lines();
    for (const auto& file : records_)
        release(*file);
    records_.clear();
    folders_.clear();
    if (!lead.empty())
        throw generate_error(rest.empty() ? lead : fmt::format("{}\n\n{}", lead, rest));
    return rest;
}

folder_at_path batch_files::where_path_leads() const {
    return ::where_path_leads(folder_);
}

batch_files::file_record& batch_files::create(const std::string& name, native_file& writer) {
    const entry_place place = place_of(name);
    const std::string path = path_in(folder_, name);
    auto found = folders_.find(place.folder_part);
    if (found == folders_.end()) {
        if (folders_.size() >= max_folders || held() + folders_.size() >= hold_) {
            flush_group();
            folders_.clear();
        }
        found = folders_
                    .emplace(place.folder_part, std::make_shared<folder_record>(open_entry_folder(
                                                    folder_, place.folder_part, path)))
                    .first;
    }
    writer = create_new_file(found->second->folder, place.entry, path);
    found->second->new_entries = true;
    auto file = std::make_unique<file_record>();
    file->path = path;
    file->folder = found->second;
    file->entry = place.entry;
    records_.push_back(std::move(file));
    return *records_.back();
}

void batch_files::written(file_record& file, native_file writer, const written_piece& piece) {
    if (file.held == no_file) {
        if (held() + folders_.size() >= hold_)
            flush_group();
        file.held = hold_file(writer, file.path);
    }
    // A file system may cache what was written around its cache, as ext4 with data=journal
    // does; where write-back is steered piece by piece, that costs one call per piece and keeps
    // such a file system in step too.
    if (!piece.cached && !write_back_by_piece())
        return;
    try {
        start_write_back(file.held, file.path, piece.offset, piece.length);
    } catch (const generate_error& e) {
        failed(&file, e);
        throw;
    }
    pieces_.push_back({&file, piece.offset, piece.length});
    const auto waiting = std::chrono::steady_clock::now();
    while (on_the_way() > limit_)
        wait_oldest();
    pace_.waited += std::chrono::steady_clock::now() - waiting;
}

void batch_files::stop_writing(file_record& file, const std::exception& failure) {
    // A failure of an earlier file, found while this one was written, leaves this one among those
    // that finishing removes; otherwise this one's own failure stopped it, and it stays as far as
    // it got.
    if (stopped_ && stopped_at_ != &file)
        return;
    release(file);
    file.at = file_record::stage::failed;
    if (!stopped_) {
        stopped_ = true;
        stopped_at_ = &file;
        file.trouble = failure.what();
        device_failed_ = device_failed_ || dynamic_cast<const device_failure*>(&failure);
    }
}

void batch_files::remove(file_record& file) {
    release(file);
    const std::string path = file.path;
    const auto folder = file.folder;
    const std::string entry = file.entry;
    std::erase_if(records_, [&](const auto& record) { return record.get() == &file; });
    try {
        remove_new_file(folder->folder, entry, path);
    } catch (const generate_error& e) {
        other_lines_.push_back(e.what());
        kept_unremoved_ = true;
    }
}

std::int64_t batch_files::on_the_way() const {
    return std::accumulate(pieces_.begin(), pieces_.end(), std::int64_t{0},
                           [](std::int64_t sum, const piece& p) { return sum + p.length; });
}

std::size_t batch_files::held() const {
    return static_cast<std::size_t>(std::count_if(
        records_.begin(), records_.end(), [](const auto& file) { return file->held != no_file; }));
}

void batch_files::wait_oldest() {
    piece& front = pieces_.front();
    file_record& file = *front.file;
    // Where write-back is waited for piece by piece, a wait takes in no more than the device
    // writes back in one pace, so that a slow device still lets the batch call back often.
    const std::int64_t length =
        write_back_by_piece() ? std::min(front.length, wait_pace_.size) : front.length;
    const piece oldest{&file, front.offset, length};
    front.offset += length;
    front.length -= length;
    if (front.length == 0)
        pieces_.pop_front();
    const auto start = std::chrono::steady_clock::now();
    try {
        wait_write_back(file.held, file.path, oldest.offset, oldest.length);
    } catch (const generate_error& e) {
        failed(&file, e);
        return;
    }
    wait_pace_.took(length, std::chrono::steady_clock::now() - start);
    if (write_back_by_piece())
        return;
    // Waiting flushed the whole file, which covers all of it that was written: for a complete one,
    // that is its flush.
    std::erase_if(pieces_, [&](const piece& p) { return p.file == &file; });
    if (file.at == file_record::stage::complete) {
        leave_cache(file.held);
        release(file);
        file.at = file_record::stage::flushed;
    }
}

void batch_files::flush_group() {
    // A flush of the device's cache waits behind every write on its way, so the group is flushed
    // with none on its way: each file's flush then costs a fraction of a millisecond, not one
    // write-back of the pieces in flight. The device was busy with them anyway.
    while (!pieces_.empty()) {
        wait_oldest();
        if (telling_)
            (*telling_)(0);
    }
    for (std::size_t i = 0; i < records_.size(); ++i)
        if (records_[i]->at == file_record::stage::complete) {
            flush(*records_[i]);
            if (telling_)
                (*telling_)(0);
        }
    flush_folders();
    drop_safe_records();
}

std::int64_t batch_files::files_to_make_safe() const {
    return std::count_if(records_.begin(), records_.end(),
                         [](const auto& file) { return file->at == file_record::stage::complete; });
}

void batch_files::flush(file_record& file) {
    try {
        flush_file(file.held, file.path);
    } catch (const generate_error& e) {
        failed(&file, e);
        return;
    }
    leave_cache(file.held);
    release(file);
    file.at = file_record::stage::flushed;
}

void batch_files::flush_folders() {
    for (const auto& [part, folder] : folders_)
        flush_entries(*folder);
}

void batch_files::flush_entries(folder_record& folder) {
    if (!folder.new_entries)
        return;
    folder.new_entries = false;
    // A folder that cannot be flushed, as a drop box, has its entries only as safe as the files'
    // own flushes make them, which on journalling file systems commit the entries with them;
    // refusing a batch that wrote every file whole would be a false failure.
    try {
        flush_folder(folder.folder);
    } catch (const generate_error& e) {
        failed(nullptr, e);
        return;
    }
    if (device_failed_)
        return;
    for (const auto& file : records_)
        if (file->folder.get() == &folder && file->at == file_record::stage::flushed)
            file->at = file_record::stage::safe;
}

void batch_files::release(file_record& file) {
    std::erase_if(pieces_, [&](const piece& p) { return p.file == &file; });
    if (file.held != no_file) {
        release_file(file.held);
        file.held = no_file;
    }
}

void batch_files::failed(file_record* file, const generate_error& error) {
    device_failed_ = device_failed_ || dynamic_cast<const device_failure*>(&error);
    if (file) {
        release(*file);
        file->at = file_record::stage::failed;
        file->trouble = error.what();
    } else if (stopped_) {
        other_lines_.push_back(error.what());
    }
    if (stopped_)
        return;
    // The first failure stops the batch at its file; the writer hears of it at once.
    stopped_ = true;
    stopped_at_ = file;
    throw generate_error(error.what());
}

void batch_files::remove_after_stop() {
    if (!stopped_at_)
        return;
    const auto at = std::find_if(records_.begin(), records_.end(),
                                 [&](const auto& file) { return file.get() == stopped_at_; });
    if (at == records_.end())
        return;
    const auto kept = static_cast<std::size_t>(at - records_.begin()) + 1;
    while (records_.size() > kept)
        remove(*records_.back());
}

void batch_files::drop_safe_records() {
    while (!records_.empty() && records_.front()->at == file_record::stage::safe)
        records_.pop_front();
}

std::string batch_files::unsafe_lines() const {
    std::deque<std::string> lines;
    for (const auto& file : records_) {
        if (file.get() == stopped_at_ || file->at == file_record::stage::safe)
            continue;
        if (!file->trouble.empty())
            lines.push_back(file->trouble);
        else if (device_failed_)
            lines.push_back(fmt::format("'{}' is not known to be safe: the device failed before it "
                                        "and its folder were flushed",
                                        shown_text(file->path)));
    }
    lines.insert(lines.end(), other_lines_.begin(), other_lines_.end());
    if (kept_unremoved_)
        lines.push_back(
            "Each file that could not be removed stays as far as it got, and may not be "
            "on the device.");
    return listed(lines);
}

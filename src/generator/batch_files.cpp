// Writing a batch's files: each created, filled piece by piece and closed, and at the end those
// after a failure removed and the folders written into checked.
#include "batch_files.h"

#include "device_flush.h"
#include "file_error.h"
#include "full_disk.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

namespace {

using clock = std::chrono::steady_clock;

// Files remembered while an earlier one is not safe yet, in case a failure must name or remove
// them; at this many, everything is flushed, so that memory stays small in a batch of millions.
constexpr std::size_t max_records = 16384;

// Folders held open for new entries that need a flush of their own; a pattern that leads each
// file into a folder of its own gets its folders flushed and closed at this many. Folders whose
// file system is flushed whole count only against the handles the batch may hold.
constexpr std::size_t max_folders = 64;

// Files smaller than this reach the device with one flush of their whole file system where it can
// be flushed whole: each flush of a file of its own costs a flush of the device's cache, which is
// most of the time a small file takes. Whole megabytes keep their flush of their own.
constexpr std::int64_t small_file = 1 << 20;

// How many such files a group may keep open for that flush, where the process may open as many:
// 48 MiB of 4 KiB files. Each flush of the whole file system costs a journal commit, a few flushes
// of the device's cache, and whatever others hold unwritten there, so the fewer groups the better.
constexpr std::size_t max_kept = 12288;

// The next piece: as large as the pace says, but ending on a multiple of its own size, so that
// once the pace has settled every piece starts on the grid of 4 MiB, as the device's requests do.
std::int64_t next_piece(std::int64_t offset, std::int64_t left, std::int64_t pace) {
    return std::min(left, pace - offset % pace);
}

} // namespace

batch_files::batch_files(const std::string& folder, const std::string& first_file,
                         std::int64_t limit, std::size_t hold, file_naming name_of)
    : folder_(open_folder(folder, first_file)), identity_(identity_of(folder_)),
      name_of_(std::move(name_of)), safety_(records_, file_systems_, limit,
                                            std::max<std::size_t>(files_to_hold(folder_, hold), 1)),
      max_cached_(limit / 4 * 3) {}

batch_files::~batch_files() {
    for (const auto& file : records_)
        safety_.release(*file);
    records_.clear();
    folders_.clear();
    close_folder(folder_);
}

batch_files::file_end batch_files::write_file(const std::string& name, std::int64_t size,
                                              piece_content& content, const progress_told& tell) {
    ++ordinal_;
    file_record* file = create(name, tell);
    if (file) {
        file->name = name;
        file->size = size;
        // Whether its group's flush of the whole file system would wait long for others' data
        // is weighed when the group is flushed.
        file->with_file_system =
            size > 0 && size < small_file && file->folder->small_files_with_file_system;
        if (file->with_file_system)
            write_through_cache(file->writer);
    }
    for (std::int64_t offset = 0; file && !safety_.stopped() && offset < size;) {
        const std::int64_t length = next_piece(offset, size - offset, write_pace_.size);
        write_piece(*file, offset, length, content, tell);
        offset += length;
        if (!safety_.stopped() && !tell(length)) {
            // The batch created this file a moment ago, so removing it loses nothing.
            abandon_file(file->writer.handle);
            remove(*file);
            return file_end::cancelled;
        }
    }
    if (file && !safety_.stopped())
        close(*file, tell);
    if (safety_.stopped()) {
        if (file && file->writer.handle != no_file)
            abandon_file(std::exchange(file->writer.handle, no_file));
        return file_end::failed;
    }
    file->whole = true;
    ++complete_;
    last_complete_ = name;
    safety_.drop_safe_records();
    if (records_.size() >= max_records)
        safety_.flush_group(tell, folders_);
    return safety_.stopped() ? file_end::failed : file_end::complete;
}

file_record* batch_files::create(const std::string& name, const progress_told& tell) {
    const entry_place place = place_of(name);
    const std::string path = path_in(folder_, name);
    const std::shared_ptr<folder_record> folder = entry_folder(place.folder_part, path, tell);
    if (!folder)
        return nullptr;
    auto file = std::make_unique<file_record>();
    if (!safety_.attempt(
            nullptr, [&] { file->writer = create_new_file(folder->folder, place.entry, path); }))
        return nullptr;
    file->path = path;
    file->folder = folder;
    file->entry = place.entry;
    file->change = ++folder->changes;
    records_.push_back(std::move(file));
    return records_.back().get();
}

std::shared_ptr<folder_record> batch_files::entry_folder(const std::string& folder_part,
                                                         const std::string& path,
                                                         const progress_told& tell) {
    if (const auto found = folders_.find(folder_part); found != folders_.end())
        return found->second;
    if (own_flushes_ >= max_folders || !safety_.room_to_hold(folders_.size())) {
        safety_.flush_group(tell, folders_);
        if (safety_.stopped())
            return nullptr;
        folders_.clear();
        own_flushes_ = 0;
    }
    const std::shared_ptr<folder_record> opened = open_record(folder_part, path);
    if (!opened)
        return nullptr;
    if (!opened->journals_new_files && !flush_its_parent(*opened, folder_part, path))
        return nullptr;
    // Reached another way, as "sub/..", the batch's own folder is checked as itself.
    if (opened->identity != identity_)
        written_.add(ordinal_, opened->identity);
    return folders_.emplace(folder_part, opened).first->second;
}

std::shared_ptr<folder_record> batch_files::open_record(const std::string& folder_part,
                                                        const std::string& path) {
    std::optional<held_folder> held;
    if (!safety_.attempt(nullptr, [&] { held = open_entry_folder(folder_, folder_part, path); }))
        return nullptr;
    const file_identity identity = identity_of(*held);
    const file_systems::facts facts = file_systems_.of(*held, identity);
    auto opened = std::make_shared<folder_record>(std::move(*held), identity, facts);
    // A folder that a flush of its whole file system covers needs no handle of its own flushed.
    own_flushes_ += !opened->flushes_file_system;
    return opened;
}

// A folder the batch did not make may be as new as another program's mkdir a moment ago, which
// nobody flushed: without a journal to carry that entry, the folder and every file in it would be
// lost in a power cut. Its parent is flushed with the group, once for all the folders it holds,
// or covered by the flush of its whole file system where the group gets one.
bool batch_files::flush_its_parent(folder_record& folder, const std::string& folder_part,
                                   const std::string& path) {
    const std::string part = folder_part.empty() ? ".." : folder_part + "/..";
    std::shared_ptr<folder_record> parent = open_record(part, path);
    if (!parent)
        return false;
    const auto held = std::find_if(folders_.begin(), folders_.end(), [&](const auto& entry) {
        return entry.second->identity == parent->identity;
    });
    if (held != folders_.end())
        parent = held->second;
    else
        folders_.emplace(part, parent);
    folder.parent = parent;
    folder.change_in_parent = ++parent->changes;
    return true;
}

void batch_files::write_piece(file_record& file, std::int64_t offset, std::int64_t length,
                              piece_content& content, const progress_told& tell) {
    const auto started = clock::now();
    try {
        if (const char* bytes = content.next(offset, length))
            write_bytes(file.writer, file.path, offset, bytes, length);
        else
            write_zeros(file.writer, file.path, offset, length);
    } catch (const write_refused& refused) {
        // What it took stays in the file, and counts as written; the batch stops here anyway.
        file.written += refused.written;
        bytes_left_ += refused.written;
        if (refused.written > 0)
            tell(refused.written);
        refuse(file, refused);
        return;
    } catch (const generate_error& e) {
        safety_.note(&file, failure_of(e));
        return;
    }
    file.written += length;
    bytes_left_ += length;
    const auto written = clock::now();
    // Its file system's flush writes it back with the group's.
    if (file.with_file_system) {
        write_pace_.took(length, written - started);
        return;
    }
    if (file.held == no_file && !hold(file, tell))
        return;
    // A file system may cache what was written around its cache, as ext4 with data=journal
    // does; where write-back is steered piece by piece, that costs one call per piece and keeps
    // such a file system in step too.
    if (file.writer.around_cache && !write_back_by_piece()) {
        write_pace_.took(length, written - started);
        return;
    }
    const auto waited = safety_.send(file, offset, length);
    write_pace_.took(length, written - started, waited);
}

bool batch_files::hold(file_record& file, const progress_told& tell) {
    if (!safety_.room_to_hold(folders_.size()))
        safety_.flush_group(tell, folders_);
    return !safety_.stopped() && safety_.hold(file);
}

// An empty file needs a flush of its own too, unless its file system journals it with its entry,
// or a group of them shares one flush of the whole file system: each flush of a file costs a flush
// of the device's cache.
void batch_files::close(file_record& file, const progress_told& tell) {
    folder_record& folder = *file.folder;
    if (file.with_file_system) {
        keep(file, tell);
        return;
    }
    const bool empty = file.held == no_file;
    const bool flushed_whole =
        empty && folder.flushes_file_system && file_systems_.quiet(0, records_.size());
    if (empty && !folder.journals_new_files && !flushed_whole && !hold(file, tell))
        return;
    const native_file writer = std::exchange(file.writer.handle, no_file);
    if (!safety_.attempt(&file, [&] { close_file(writer, file.path); }))
        return;
    if (file.held != no_file)
        file.reached = file_record::stage::complete;
    else if (folder.journals_new_files)
        file.reached = file_record::stage::flushed;
    else {
        file.reached = file_record::stage::empty;
        ++folder.waiting_for_file_system;
    }
}

// A small file written through the cache stays open, unflushed, until its group's flush of the
// whole file system, within the batch's bound of memory and the handles the process may open.
void batch_files::keep(file_record& file, const progress_told& tell) {
    if (kept_at_most_ == 0)
        kept_at_most_ = safety_.held() + folders_.size() + files_to_hold(folder_, max_kept);
    if (safety_.held() + folders_.size() >= kept_at_most_ ||
        safety_.cached_bytes() + file.written > max_cached_)
        safety_.flush_group(tell, folders_);
    if (!safety_.stopped())
        safety_.keep_for_file_system(file);
}

void batch_files::remove(file_record& file) {
    safety_.release(file);
    const std::string path = file.path, entry = file.entry;
    const std::shared_ptr<folder_record> folder = file.folder;
    const new_file made = file.writer;
    const std::int64_t written = file.written;
    const bool whole = file.whole;
    std::erase_if(records_, [&](const auto& record) { return record.get() == &file; });
    try {
        remove_new_file(folder->folder, entry, path, made);
    } catch (const generate_error& e) {
        safety_.not_removed(e.what());
        unremoved_.push_back(path);
        return;
    }
    bytes_left_ -= written;
    complete_ -= whole ? 1 : 0;
    ++folder->changes;
    safety_.removed(folder);
}

// A full disk makes no flush doubtful, so the file it stopped stays as far as it got and is
// flushed with the rest, as the message says; after a failing device it is in doubt.
void batch_files::refuse(file_record& file, const write_refused& refused) {
    if (!is_full_disk(refused.why, room_of(file.writer.handle))) {
        safety_.note(&file, {batch_failure::kind::device, refused.what()});
        return;
    }
    if (file.held == no_file)
        safety_.hold(file);
    safety_.note(&file, {batch_failure::kind::no_room, refused.what()});
}

batch_ending batch_files::finish(bool stopped,
                                 const std::function<void(std::int64_t)>& after_each) {
    if (stopped)
        safety_.stop();
    remove_after_failure();
    safety_.flush_all(folders_, [&] {
        remove_after_failure();
        if (after_each)
            after_each(files_to_make_safe());
    });
    batch_ending ending{safety_.failure(), safety_.unsafe_lines(), moved_folders(), left_now()};
    for (const auto& file : records_)
        safety_.release(*file);
    records_.clear();
    folders_.clear();
    return ending;
}

std::int64_t batch_files::files_to_make_safe() const {
    return safety_.files_to_make_safe();
}

void batch_files::remove_after_failure() {
    const file_record* failed = safety_.removal_due();
    if (!failed)
        return;
    const auto at = std::find_if(records_.begin(), records_.end(),
                                 [&](const auto& file) { return file.get() == failed; });
    if (at == records_.end())
        return;
    const auto kept = static_cast<std::size_t>(at - records_.begin()) + 1;
    if (records_.size() > kept && failed->whole)
        last_complete_ = failed->name;
    while (records_.size() > kept)
        remove(*records_.back());
}

// The batch's folder, when its path leads elsewhere, stands for every folder below it.
std::vector<batch_ending::moved_folder> batch_files::moved_folders() const {
    const folder_at_path own = where_path_leads(folder_, identity_);
    if (own.leads != folder_at_path::held)
        return {{folder_.path, own}};
    std::vector<batch_ending::moved_folder> moved;
    std::set<std::string> named;
    written_.for_each([&](const written_folders::folder& written) {
        const held_folder folder =
            folder_named(folder_, place_of(name_of_(written.ordinal)).folder_part);
        const folder_at_path now = where_path_leads(folder, written.identity);
        if (now.leads != folder_at_path::held && named.insert(folder.path).second)
            moved.push_back({folder.path, now});
    });
    return moved;
}

batch_left batch_files::left_now() const {
    batch_left left;
    left.files = complete_;
    left.bytes = bytes_left_;
    left.last = last_complete_;
    const file_record* failed = safety_.failed_file();
    const auto kept = std::find_if(records_.begin(), records_.end(),
                                   [&](const auto& file) { return file.get() == failed; });
    if (kept != records_.end())
        left.stopped = batch_left::stopped_file{failed->path, failed->written, failed->size};
    for (const auto& file : records_)
        if (!safety_.is_safe(*file) &&
            (file.get() == failed || !file->trouble.empty() || safety_.device_failed()))
            left.not_safe.push_back(file->path);
    left.not_safe.insert(left.not_safe.end(), unremoved_.begin(), unremoved_.end());
    return left;
}

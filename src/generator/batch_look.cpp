#include "batch_look.h"

#include "file_error.h"
#include "folder_look.h"
#include "generate_error.h"
#include "new_file.h"

#include <unordered_map>

namespace {

// Folders held open at once for a look; beyond, each is opened again when it is listed.
constexpr std::size_t most_held = 64;

} // namespace

struct batch_look::held {
    explicit held(held_folder opened) : folder(std::move(opened)) {}
    ~held() { close_folder(folder); }
    held(const held&) = delete;
    held& operator=(const held&) = delete;
    held_folder folder;
};

struct batch_look::looked_folder {
    std::string part;
    // Why the folder could not be opened, naming the file that first led into it.
    std::optional<std::string> open_fault;
    std::unique_ptr<held> handle;
    name_rules rules;
    std::optional<std::string> write_reason;
    // The names asked about in it, as its file system tells names apart: the first file to take
    // each, by its number and its path.
    struct named {
        std::int64_t number;
        std::string entry, path;
    };
    std::unordered_map<std::string, named> names;
};

batch_look::batch_look(const std::string& folder, const std::string& first_file, taken_by how)
    : folder_(folder), how_(how) {
    try {
        batch_folder_ = std::make_unique<held>(open_folder(folder, first_file));
    } catch (const generate_error& e) {
        folder_fault_ = e.what();
    }
}

batch_look::~batch_look() = default;

// Opened as the batch opens the folder of a new entry, relative to its own folder.
batch_look::looked_folder* batch_look::folder_of(const std::string& folder_part,
                                                 const std::string& path) {
    auto& found = folders_[folder_part];
    if (found)
        return found.get();
    found = std::make_unique<looked_folder>();
    found->part = folder_part;
    try {
        auto opened =
            std::make_unique<held>(open_entry_folder(batch_folder_->folder, folder_part, path));
        found->rules = name_rules_of(opened->folder);
        found->write_reason = folder_write_fault(opened->folder);
        if (how_ == taken_by::looks || folders_.size() <= most_held)
            found->handle = std::move(opened);
    } catch (const generate_error& e) {
        found->open_fault = e.what();
    }
    return found.get();
}

std::optional<batch_look::fault> batch_look::fault_of(const std::string& name,
                                                      std::int64_t number) {
    const entry_place place = place_of(name);
    if (folder_fault_)
        return fault{*folder_fault_, folder_ + "/" + name};
    const std::string path = path_in(batch_folder_->folder, name);
    looked_folder* folder = folder_of(place.folder_part, path);
    if (folder->open_fault)
        return fault{*folder->open_fault, path};
    // In the order the creation meets them: the name, then an entry that has it, then the
    // right to add one.
    if (auto refused = entry_name_fault(folder->rules, place.entry, path))
        return fault{*refused, path};
    const fault taken{failure_text("create", path, taken_reason()), path, true};
    const auto [earlier, first] = folder->names.try_emplace(
        entry_key(place.entry), looked_folder::named{number, place.entry, path});
    if (!first && earlier->second.number != number)
        return taken;
    if (how_ == taken_by::looks && entry_in(folder->handle->folder, place.entry))
        return taken;
    if (folder->write_reason)
        return fault{failure_text("create", path, *folder->write_reason), path};
    return std::nullopt;
}

std::optional<batch_look::taken_file> batch_look::first_taken(const std::function<bool()>& go_on) {
    std::optional<taken_file> first;
    constexpr int entries_between_asks = 4096;
    // Not bound as [part, folder]: the lambdas below could not capture the binding.
    for (const auto& entry_of_folders : folders_) {
        const std::string& part = entry_of_folders.first;
        const std::unique_ptr<looked_folder>& folder = entry_of_folders.second;
        if (folder->open_fault || folder->names.empty())
            continue;
        std::unique_ptr<held> reopened;
        if (!folder->handle) {
            try {
                reopened = std::make_unique<held>(open_entry_folder(
                    batch_folder_->folder, part, folder->names.begin()->second.path));
            } catch (const generate_error&) {
                continue; // gone since: the batch would say so at its first file there
            }
        }
        const held_folder& listed = (folder->handle ? folder->handle : reopened)->folder;
        const auto note = [&](const looked_folder::named& name) {
            if (!first || name.number < first->number)
                first = taken_file{
                    name.number,
                    {failure_text("create", name.path, taken_reason()), name.path, true}};
        };
        int until_ask = entries_between_asks;
        const auto asked = [&] {
            if (--until_ask > 0)
                return true;
            until_ask = entries_between_asks;
            return go_on();
        };
        bool stopped = false;
        const bool listed_whole = list_entries(listed, [&](std::string_view entry) {
            if (!asked())
                return !(stopped = true);
            if (const auto named = folder->names.find(entry_key(entry));
                named != folder->names.end())
                note(named->second);
            return true;
        });
        // A folder that may be written but not read is looked at name by name.
        if (!listed_whole && !stopped)
            for (const auto& [key, name] : folder->names) {
                if ((stopped = !asked()))
                    break;
                if (entry_in(listed, name.entry))
                    note(name);
            }
        if (stopped || !go_on())
            return std::nullopt;
    }
    return first;
}

std::optional<std::uint64_t> batch_look::free_bytes() const {
    if (!batch_folder_)
        return std::nullopt;
    if (const auto room = room_of(batch_folder_->folder.handle))
        return room->available;
    return std::nullopt;
}

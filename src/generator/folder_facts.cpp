/*
 * Answers both questions by looking the path up through the functions of new_file.h.
 */
#include "folder_facts.h"

#include "new_file.h"

bool name_taken(const std::string& path) {
    return entry_exists(path);
}

std::optional<std::uint64_t> free_bytes(const std::string& folder) {
    if (const auto room = room_at(folder))
        return room->available;
    return std::nullopt;
}

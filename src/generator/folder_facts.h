// What a folder holds before a batch, for a preview of it: a few looks, nothing made or opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Whether anything, a link included, is already at the path.
bool name_taken(const std::string& path);

// The bytes the folder's disk has free for the batch, where the system tells.
std::optional<std::uint64_t> free_bytes(const std::string& folder);

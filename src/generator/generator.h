// Writes one batch of zero-filled filler files into a folder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The extensions a file may draw when no fixed one is given, in the order the window lists them.
inline constexpr std::array<std::string_view, 8> extentions{"zip", "exe", "txt", "py",
                                                            "pdf", "mp4", "mp3", "png"};

// Any failure of a batch; what() names the path or the pattern at fault.
struct generate_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes files 1 to files_len as folder/<name>.<ext>, each a random whole number of megabytes
// from min_size to max_size of zero bytes. Stops at the first failure; files written before it
// stay. Never replaces anything that already exists.
void generate_files(std::int64_t files_len, const std::string& folder,
                    const std::string& name_pattern = "", std::int64_t min_size = 1,
                    std::int64_t max_size = 10,
                    const std::optional<std::string>& selected_ext = std::nullopt);

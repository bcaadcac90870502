// One batch's inputs as one value, checked and read once: what each file is drawn and named from.
#pragma once

#include "name_pattern.h"

#include <cstdint>
#include <optional>
#include <string>

inline constexpr std::int64_t megabyte = 1'048'576;

struct batch_plan {
    // Throws batch_refused for a bad pattern, one that names every file alike, or a max size
    // beyond what a file may hold: judged once, since a draw per file would fail at a random
    // file, quoting a random draw.
    batch_plan(std::int64_t files_len, std::string folder, const std::string& name_pattern,
               std::int64_t min_size, std::int64_t max_size,
               std::optional<std::string> selected_ext);

    std::int64_t files_len;
    std::string folder;
    parsed_pattern names;
    std::int64_t min_size, max_size;
    std::optional<std::string> selected_ext;

    // One file as drawn: its name below the folder, with its extension, and its size in bytes.
    struct file {
        std::string name;
        std::int64_t size;
    };
    // Draws the extension, then the size, of file `number`, and names it. Throws generate_error
    // for an empty size range, or a number the pattern cannot show.
    file draw(std::int64_t number) const;

    // The batch's size, known up front only when every file gets the same one.
    std::optional<std::int64_t> known_total() const;
    // What the batch comes to if each file still to come gets the middle of the range, after the
    // bytes already drawn, for a progress bar: the sizes drawn correct it as the batch goes, and
    // a batch of millions of files of random sizes comes close to it from the start.
    std::int64_t expected_total(std::int64_t drawn = 0, std::int64_t files_to_come = -1) const;
};

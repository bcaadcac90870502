// One batch's inputs as one value, checked and read once: what each file is drawn and named from.
#pragma once

#include "batch_request.h"
#include "name_pattern.h"
#include "random_source.h"

#include <cstdint>
#include <optional>
#include <string>

inline constexpr std::int64_t megabyte = batch_request::megabyte;

struct batch_plan {
    // Throws batch_refused for a bad pattern, one that names every file alike, sizes that are not
    // whole multiples of their unit, or numbers beyond the largest: judged once, since a draw per
    // file would fail at a random file, quoting a random draw.
    explicit batch_plan(batch_request request);

    batch_request asked;
    parsed_pattern names;

    // One file as drawn: its number, its name below the folder, with its extension, and its size
    // in bytes.
    struct file {
        std::int64_t number;
        std::string name;
        std::int64_t size;
    };
    // Draws the extension, then the size, of the next file, and names it: the first call gives the
    // first file, as the seed draws it. Throws generate_error for an empty size range, or a number
    // the pattern cannot show.
    file draw_next();

    // The batch's size, known up front only when every file gets the same one.
    std::optional<std::int64_t> known_total() const;
    // What the batch comes to if each file still to come gets the middle of the range, after the
    // bytes already drawn, for a progress bar: the sizes drawn correct it as the batch goes, and
    // a batch of millions of files of random sizes comes close to it from the start.
    std::int64_t expected_total(std::int64_t drawn = 0, std::int64_t files_to_come = -1) const;

  private:
    seeded_draws draws_;
    std::int64_t next_ = 0; // files drawn so far
};

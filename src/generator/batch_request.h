// What one batch is asked to make, with its sizes in bytes: the whole of the generator's input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the files hold: zero bytes, or bytes that no compressor shrinks, drawn from the seed.
enum class content_kind { zeros, random };

struct batch_request {
    static constexpr std::int64_t megabyte = 1'048'576;

    std::int64_t files_len = 0;
    std::string folder;
    std::string name_pattern;
    // Both ends included, in bytes; a size of 0 or below is an empty file.
    std::int64_t min_size = megabyte, max_size = 10 * megabyte;
    // Sizes are drawn as whole multiples of this, the finest unit the two ends were given in, so
    // that sizes given in megabytes draw whole megabytes. Both ends are multiples of it.
    std::int64_t size_unit = megabyte;
    // The one extension for all files; none or an empty text draws one per file.
    std::optional<std::string> selected_ext;
    // Every draw of the batch follows from it, so that the same seed makes the same batch again.
    std::uint64_t seed = 0;
    // The number of the first file; the others follow it.
    std::int64_t start = 1;
    content_kind content = content_kind::zeros;
};

#include "generator.h"

#include "name_pattern.h"
#include "random_source.h"
#include "zero_file.h"

#include <fmt/format.h>
#include <limits>

namespace {

constexpr std::int64_t megabyte = 1'048'576;

std::string pick_ext(const std::optional<std::string>& selected_ext) {
    if (selected_ext && !selected_ext->empty())
        return *selected_ext;
    std::uniform_int_distribution<std::size_t> pick(0, extentions.size() - 1);
    return std::string(extentions[pick(random_engine())]);
}

std::int64_t pick_megabytes(std::int64_t min_size, std::int64_t max_size) {
    if (min_size > max_size)
        throw generate_error(fmt::format("The size range is empty: the min size of {} MB is "
                                         "greater than the max size of {} MB.",
                                         min_size, max_size));
    std::uniform_int_distribution<std::int64_t> pick(min_size, max_size);
    return pick(random_engine());
}

std::int64_t byte_count(std::int64_t megabytes, const std::string& file_name) {
    if (megabytes <= 0)
        return 0;
    if (megabytes > std::numeric_limits<std::int64_t>::max() / megabyte)
        throw generate_error(
            fmt::format("Cannot create '{}': {} MB is too large a size.", file_name, megabytes));
    return megabytes * megabyte;
}

} // namespace

void generate_files(std::int64_t files_len, const std::string& folder,
                    const std::string& name_pattern, std::int64_t min_size, std::int64_t max_size,
                    const std::optional<std::string>& selected_ext) {
    if (files_len <= 0)
        return;
    for (std::int64_t number = 1; number <= files_len; ++number) {
        const std::string ext = pick_ext(selected_ext);
        const std::string file_name = folder + "/" + base_name(name_pattern, number) + "." + ext;
        const std::int64_t file_size = byte_count(pick_megabytes(min_size, max_size), file_name);
        write_zero_file(file_name, file_size);
    }
}

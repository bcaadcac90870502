#include "batch_plan.h"

#include "extentions.h"
#include "generate_error.h"
#include "random_source.h"

#include <algorithm>
#include <fmt/format.h>
#include <limits>

namespace {

constexpr std::int64_t max_megabytes = std::numeric_limits<std::int64_t>::max() / megabyte;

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

std::int64_t byte_count(std::int64_t megabytes) {
    return megabytes <= 0 ? 0 : megabytes * megabyte;
}

} // namespace

batch_plan::batch_plan(std::int64_t files, std::string folder_text, const std::string& pattern,
                       std::int64_t min_mb, std::int64_t max_mb, std::optional<std::string> ext) try
    : files_len(files), folder(std::move(folder_text)), names(pattern), min_size(min_mb),
      max_size(max_mb), selected_ext(std::move(ext)) {
    names.check_names_differ(files_len);
    if (max_size > max_megabytes)
        throw generate_error(fmt::format(
            "The max size of {} MB is too large; the largest is {} MB.", max_size, max_megabytes));
} catch (const generate_error& e) {
    throw batch_refused(e.what());
}

batch_plan::file batch_plan::draw(std::int64_t number) const {
    const std::string ext = pick_ext(selected_ext);
    const std::string base = names.base_name(number);
    return {base + "." + ext, byte_count(pick_megabytes(min_size, max_size))};
}

std::optional<std::int64_t> batch_plan::known_total() const {
    if (min_size != max_size)
        return std::nullopt;
    if (min_size <= 0)
        return 0;
    if (min_size > max_megabytes / files_len)
        return std::nullopt;
    return files_len * min_size * megabyte;
}

std::int64_t batch_plan::expected_total(std::int64_t drawn, std::int64_t files_to_come) const {
    if (const auto known = known_total())
        return *known;
    if (files_to_come < 0)
        files_to_come = files_len;
    // In floating point: two sizes near the largest overflow a 64-bit sum.
    const double middle =
        (static_cast<double>(byte_count(min_size)) + static_cast<double>(byte_count(max_size))) / 2;
    return static_cast<std::int64_t>(
        std::min(static_cast<double>(drawn) + middle * static_cast<double>(files_to_come),
                 static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2)));
}

/*
 * Turns a batch request into a plan that is checked at construction and then yields files one by
 * one. Every draw advances one counter and one seeded stream, so the order of calls decides what
 * each file gets. The totals read only the request and their arguments, so asking for them
 * disturbs no draw.
 */
#include "batch_plan.h"

#include "extentions.h"
#include "generate_error.h"
#include "shown_text.h"

#include <algorithm>
#include <fmt/format.h>
#include <limits>

namespace {

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

void check_sizes(const batch_request& asked) {
    const std::int64_t unit = asked.size_unit;
    // Tested first, since a unit of 0 would make the remainders below and the divisions in
    // draw_next undefined.
    if (unit <= 0)
        throw generate_error(fmt::format("The size unit of {} bytes is not above 0.", unit));
    for (const std::int64_t size : {asked.min_size, asked.max_size})
        if (size % unit != 0)
            throw generate_error(fmt::format("The size of {} bytes is no whole multiple of its "
                                             "unit, {} bytes.",
                                             size, unit));
}

void check_numbers(const batch_request& asked) {
    // The last number is start + files_len - 1; subtracting on the other side keeps the test
    // itself from overflowing. For 3 files, the highest start that passes is largest - 2.
    if (asked.files_len > 0 && asked.start > largest - (asked.files_len - 1))
        throw generate_error(fmt::format("The numbers from {} for {} files go beyond the largest, "
                                         "{}.",
                                         asked.start, asked.files_len, largest));
}

std::int64_t byte_count(std::int64_t size) {
    return std::max<std::int64_t>(size, 0);
}

} // namespace

// The try covers the member initializers too, so a generate_error from parsing the pattern also
// becomes batch_refused.
batch_plan::batch_plan(batch_request request) try
    : asked(std::move(request)), names(asked.name_pattern), draws_(asked.seed) {
    names.check_names_differ(asked.files_len);
    check_sizes(asked);
    check_numbers(asked);
} catch (const generate_error& e) {
    throw batch_refused(e.what());
}

batch_plan::file batch_plan::draw_next() {
    const std::int64_t number = asked.start + next_++;
    // A selected extension uses up no draw, so the size is then drawn from an earlier point in the
    // stream.
    const std::string ext = asked.selected_ext && !asked.selected_ext->empty()
                                ? *asked.selected_ext
                                : std::string(extentions[draws_.below(extentions.size())]);
    const std::string base = names.base_name(number);
    if (asked.min_size > asked.max_size)
        throw generate_error(fmt::format("The size range is empty: the min size of {} is greater "
                                         "than the max size of {}.",
                                         shown_size(asked.min_size), shown_size(asked.max_size)));
    const std::int64_t unit = asked.size_unit;
    // Drawn in units and multiplied back, so each size stays a whole multiple: a draw of 3 with a
    // unit of 1048576 gives 3145728 bytes.
    const std::int64_t units = draws_.between(asked.min_size / unit, asked.max_size / unit);
    return {number, base + "." + ext, byte_count(units * unit)};
}

std::optional<std::int64_t> batch_plan::known_total() const {
    if (asked.min_size != asked.max_size)
        return std::nullopt;
    if (asked.min_size <= 0 || asked.files_len <= 0)
        return 0;
    // Dividing tests the product without overflowing; a total too large to hold counts as unknown,
    // and expected_total estimates it instead.
    if (asked.min_size > largest / asked.files_len)
        return std::nullopt;
    return asked.files_len * asked.min_size;
}

std::int64_t batch_plan::expected_total(std::int64_t drawn, std::int64_t files_to_come) const {
    if (const auto known = known_total())
        return *known;
    if (files_to_come < 0)
        files_to_come = asked.files_len;
    // In floating point: two sizes near the largest overflow a 64-bit sum.
    const double middle = (static_cast<double>(byte_count(asked.min_size)) +
                           static_cast<double>(byte_count(asked.max_size))) /
                          2;
    // The cap keeps the cast within the 64-bit range. With ends of 1 and 10 megabytes, 5 drawn and
    // 4 files to come, this gives 5 + 5.5 * 4 = 27 megabytes.
    return static_cast<std::int64_t>(
        std::min(static_cast<double>(drawn) + middle * static_cast<double>(files_to_come),
                 static_cast<double>(largest / 2)));
}

/*
 * Turns progress reports into JSON lines at a limited rate. update and last both feed the speed
 * meter and build their line through object, but last ignores the time since the line before. The
 * meter and the time of the last update's line are kept between calls, so one instance serves one
 * batch.
 */
#include "progress_json.h"

#include "json_text.h"

#include <chrono>
#include <fmt/format.h>

namespace {

constexpr auto every = std::chrono::milliseconds(250);

std::string number_or_null(const std::optional<double>& value) {
    return value ? fmt::format("{:.0f}", *value) : "null";
}

} // namespace

std::string progress_json::update(const batch_progress& p) {
    const auto now = speed_meter::clock::now();
    // The meter is fed before the interval is checked, so that updates which print nothing still
    // count towards the speed.
    meter_.note(now, p.batch_bytes_written);
    if (any_ && now - shown_ < every)
        return {};
    any_ = true;
    shown_ = now;
    return object(p, false);
}

std::string progress_json::last(const batch_progress& p) {
    meter_.note(speed_meter::clock::now(), p.batch_bytes_written);
    return object(p, true);
}

std::string progress_json::object(const batch_progress& p, bool done) const {
    // The expected total is an estimate, so more bytes than that may be written; the time left is
    // then worked out for 0 bytes, not for a negative number.
    const std::int64_t total = p.batch_bytes_total.value_or(p.batch_bytes_expected);
    std::optional<double> seconds_left;
    if (const auto left =
            meter_.time_left(std::max<std::int64_t>(total - p.batch_bytes_written, 0)))
        seconds_left = std::chrono::duration<double>(*left).count();
    return fmt::format("{{\"files_done\": {}, \"files_total\": {}, \"bytes_done\": {}, "
                       "\"bytes_total\": {}, \"bytes_total_is_about\": {}, \"bytes_per_second\": "
                       "{}, \"seconds_left\": {}, \"file\": {}, \"finishing\": {}, "
                       "\"files_to_make_safe\": {}, \"done\": {}}}\n",
                       p.files_done, p.files_total, p.batch_bytes_written, total,
                       p.batch_bytes_total ? "false" : "true", number_or_null(meter_.speed()),
                       done ? "0" : number_or_null(seconds_left), json_string(p.file_name),
                       p.finishing ? "true" : "false", p.files_to_make_safe,
                       done ? "true" : "false");
}

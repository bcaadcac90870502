#include "speed_meter.h"

namespace {

// The speed is taken over this much of the recent past, and told once it has been measured over
// at least the shorter time.
constexpr auto speed_over = std::chrono::seconds(5);
constexpr auto steady_after = std::chrono::seconds(2);

} // namespace

void speed_meter::note(clock::time_point now, std::int64_t written) {
    samples_.emplace_back(now, written);
    while (samples_.size() > 2 && now - samples_[1].first >= speed_over)
        samples_.pop_front();
}

std::optional<double> speed_meter::speed() const {
    if (samples_.size() < 2 || samples_.back().first - samples_.front().first < steady_after)
        return std::nullopt;
    const double seconds =
        std::chrono::duration<double>(samples_.back().first - samples_.front().first).count();
    return static_cast<double>(samples_.back().second - samples_.front().second) / seconds;
}

std::optional<speed_meter::clock::duration> speed_meter::time_left(std::int64_t bytes_left) const {
    const auto per_second = speed();
    if (!per_second || *per_second <= 0)
        return std::nullopt;
    return std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bytes_left) / *per_second));
}

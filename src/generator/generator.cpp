#include "generator.h"

#include "batch_message.h"
#include "batch_plan.h"
#include "batch_writer.h"
#include "random_source.h"

#include <algorithm>
#include <fmt/format.h>
#include <limits>

batch_request megabyte_request(std::int64_t files_len, const std::string& folder,
                               const std::string& name_pattern, std::int64_t min_size,
                               std::int64_t max_size,
                               const std::optional<std::string>& selected_ext) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max() / megabyte;
    // A bad pattern is told before a size too large, as the plan tells them.
    if (max_size > most) {
        batch_plan({files_len, folder, name_pattern, 0, 0, megabyte, selected_ext, 0});
        throw batch_refused(fmt::format("The max size of {} MB is too large; the largest is {} MB.",
                                        max_size, most));
    }
    // Sizes of 0 or below all make empty files, so the least is only kept within reach.
    min_size = std::max(min_size, -most);
    return {files_len,           folder,   name_pattern, min_size * megabyte,
            max_size * megabyte, megabyte, selected_ext, fresh_seed()};
}

void generate_files(std::int64_t files_len, const std::string& folder,
                    const std::string& name_pattern, std::int64_t min_size, std::int64_t max_size,
                    const std::optional<std::string>& selected_ext,
                    const progress_callback& progress) {
    if (files_len <= 0)
        return;
    generate_batch(
        megabyte_request(files_len, folder, name_pattern, min_size, max_size, selected_ext),
        progress);
}

void generate_batch(const batch_request& request, const progress_callback& progress) {
    if (request.files_len <= 0)
        return;
    batch_plan plan(request);
    batch_writer writer(plan, progress);
    const writing_end written = writer.write_all();
    // Every outcome, success, cancel or failure, flushes what the batch created before the
    // caller hears of it, so that no file it reports can still be lost.
    const batch_ending ending = writer.finish(written.how != writing_end::all_written);
    report(plan, writer.state(), written, ending);
}

void each_planned_file(
    const batch_request& request, std::int64_t count,
    const std::function<bool(const std::string& path, std::int64_t size)>& each) {
    if (request.files_len <= 0)
        return;
    batch_plan plan(request);
    for (std::int64_t drawn = 0; drawn < std::min(count, request.files_len); ++drawn) {
        const batch_plan::file file = plan.draw_next();
        if (!each(request.folder + "/" + file.name, file.size))
            return;
    }
}

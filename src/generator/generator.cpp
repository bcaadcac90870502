#include "generator.h"

#include "batch_message.h"
#include "batch_plan.h"
#include "batch_writer.h"

void generate_files(std::int64_t files_len, const std::string& folder,
                    const std::string& name_pattern, std::int64_t min_size, std::int64_t max_size,
                    const std::optional<std::string>& selected_ext,
                    const progress_callback& progress) {
    if (files_len <= 0)
        return;
    const batch_plan plan(files_len, folder, name_pattern, min_size, max_size, selected_ext);
    batch_writer writer(plan, progress);
    const writing_end written = writer.write_all();
    // Every outcome, success, cancel or failure, flushes what the batch created before the
    // caller hears of it, so that no file it reports can still be lost.
    const batch_ending ending = writer.finish(written.how != writing_end::all_written);
    report(plan, writer.state(), written, ending);
}

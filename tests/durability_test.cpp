// Every outcome of a batch flushes what it wrote.
#include "generator.h"
#include "temp_folder.h"
#include "write_behind.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What one test's batches flush, each path relative to the folder, the folder itself as ".".
struct flush_log {
    const std::string folder;
    std::vector<std::string> flushed;

    explicit flush_log(std::string under) : folder(std::move(under)) {
        flush_observer = [this](const std::string& path) {
            flushed.push_back(path == folder ? "." : path.substr(folder.size() + 1));
        };
    }
    ~flush_log() { flush_observer = nullptr; }
    std::vector<std::string> sorted() const {
        auto out = flushed;
        std::sort(out.begin(), out.end());
        return out;
    }
};

struct outcome_case {
    const char* name;
    std::string pattern;
    std::int64_t size;
    bool third_taken;
    progress_callback progress;
    std::vector<std::string> flushed; // sorted
};

const outcome_case outcome_cases[] = {
    {"success", "", 2, false, {}, {".", "1.bin", "2.bin", "3.bin"}},
    {"success_into_a_sub_folder",
     "sub/{i}",
     2,
     false,
     {},
     {"sub", "sub/1.bin", "sub/2.bin", "sub/3.bin"}},
    {"empty_files_have_only_their_folder_flushed", "", 0, false, {}, {"."}},
    {"cancel_while_writing_the_third",
     "",
     2,
     false,
     [](const batch_progress& p) { return !(p.files_done == 2 && p.file_bytes_written > 0); },
     {".", "1.bin", "2.bin"}},
    {"third_name_taken", "", 2, true, {}, {".", "1.bin", "2.bin"}},
};

void PrintTo(const outcome_case& row, std::ostream* os) {
    *os << row.name;
}

class every_outcome : public testing::TestWithParam<outcome_case> {};

TEST_P(every_outcome, flushes_each_file_with_data_and_each_folder_once) {
    const outcome_case& row = GetParam();
    temp_folder out;
    fs::create_directory(out.path / "sub");
    if (row.third_taken)
        std::ofstream(out.path / "3.bin") << "keep me";
    flush_log log(out.str());
    try {
        generate_files(3, out.str(), row.pattern, row.size, row.size, "bin", row.progress);
    } catch (const std::exception&) {
    }
    EXPECT_EQ(log.sorted(), row.flushed);
    EXPECT_EQ(log.flushed.back(), row.flushed.front()) << "the folder comes after its files";
}

INSTANTIATE_TEST_SUITE_P(outcomes, every_outcome, testing::ValuesIn(outcome_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

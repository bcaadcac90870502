// Every outcome of a batch flushes each file it made and each folder that got one of its entries,
// seen at the platform's own flush calls, whichever way the data went.
#include "device_flush.h"
#include "flush_calls.h"
#include "generator.h"
#include "platform.h"
#include "temp_folder.h"
#include "test_seam.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A row's batch writes three files into <root>/out; "flushed" is relative to <root>, sorted.
struct outcome_case {
    const char* name;
    std::string pattern;
    std::int64_t size;
    bool third_taken;
    progress_callback progress;
    std::string error; // "" for a success; "<out>" stands for the batch's folder
    std::vector<std::string> flushed;
};

const progress_callback cancel_in_the_third = [](const batch_progress& p) {
    return !(p.files_done == 2 && p.file_bytes_written > 0);
};

const std::vector<outcome_case> outcome_cases = [] {
    std::vector<outcome_case> rows = {
        {"success", "", 2, false, {}, "", {"out", "out/1.bin", "out/2.bin", "out/3.bin"}},
        {"into_a_sub_folder",
         "sub/{i}",
         2,
         false,
         {},
         "",
         {"out/sub", "out/sub/1.bin", "out/sub/2.bin", "out/sub/3.bin"}},
        {"into_the_folder_above", "../x{i}", 2, false, {}, "", {".", "x1.bin", "x2.bin", "x3.bin"}},
        {"through_a_sub_folder_and_back",
         "sub/../{i}",
         2,
         false,
         {},
         "",
         {"out", "out/1.bin", "out/2.bin", "out/3.bin"}},
        // Unless the file system journals new files with their entries.
        {"empty_files_are_flushed_too",
         "",
         0,
         false,
         {},
         "",
         {"out", "out/1.bin", "out/2.bin", "out/3.bin"}},
        {"cancel_while_writing_the_third",
         "",
         2,
         false,
         cancel_in_the_third,
         "The batch was cancelled; complete files: 2.",
         {"out", "out/1.bin", "out/2.bin"}},
        {"third_name_taken",
         "",
         2,
         true,
         {},
         "Cannot create '<out>/3.bin': <exists>",
         {"out", "out/1.bin", "out/2.bin"}},
    };
    if (backslash_leads_into_a_folder())
        rows.push_back({"into_a_sub_folder_by_backslash",
                        "sub\\{i}",
                        2,
                        false,
                        {},
                        "",
                        {"out/sub", "out/sub/1.bin", "out/sub/2.bin", "out/sub/3.bin"}});
    return rows;
}();

// Whether the file layer counts on the folder's file system to journal its new files.
bool journals_new_files_in(const fs::path& folder) {
    const held_folder held = open_folder(utf8_of(folder), utf8_of(folder / "probe"));
    const bool journals = journals_new_files(held);
    close_folder(held);
    return journals;
}

void PrintTo(const outcome_case& row, std::ostream* os) {
    *os << row.name;
}

class every_outcome : public testing::TestWithParam<outcome_case> {};

TEST_P(every_outcome, flushes_each_file_and_each_folder_that_got_an_entry) {
    const outcome_case& row = GetParam();
    for (const bool around_cache : {true, false}) {
        SCOPED_TRACE(around_cache ? "around the cache" : "through the cache");
        temp_folder root;
        const fs::path out = root.path / "out";
        fs::create_directories(out / "sub");
        if (row.third_taken)
            std::ofstream(out / "3.bin") << "keep me";
        around_cache_allowed = around_cache;
        std::string what;
        std::vector<std::string> flushed;
        {
            const flush_calls calls;
            try {
                generate_files(3, utf8_of(out), row.pattern, row.size, row.size, "bin",
                               row.progress);
            } catch (const std::exception& e) {
                what = e.what();
            }
            flushed = calls.under(root.path);
        }
        around_cache_allowed = true;
        EXPECT_EQ(what, filled_in(row.error, utf8_of(out)));
        ASSERT_FALSE(flushed.empty());
        // An empty file needs no flush of its own where a journal carries it, or where one flush of
        // its file system covers every one, and their folder's entries with them. Where no journal
        // carries a folder's own entry, the folder that holds it is flushed too, last.
        const bool file_system_flushed =
            std::count(flushed.begin(), flushed.end(), "out (file system)") == 1;
        const bool journals = journals_new_files_in(out);
        const std::string folder = row.flushed.front();
        const std::string holder = folder == "." ? ".."
                                   : fs::path(folder).parent_path().empty()
                                       ? "."
                                       : fs::path(folder).parent_path().string();
        const bool holder_flushed = !journals && !file_system_flushed;
        const std::string last = file_system_flushed ? "out (file system)"
                                 : holder_flushed    ? holder
                                                     : folder;
        EXPECT_EQ(flushed.back(), last) << "the folder comes after its files";
        std::sort(flushed.begin(), flushed.end());
        std::vector<std::string> expected = row.flushed;
        if (row.size == 0 && file_system_flushed)
            expected = {"out (file system)"};
        else if (row.size == 0 && journals)
            expected.resize(1);
        if (holder_flushed)
            expected.push_back(holder);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(flushed, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(outcomes, every_outcome, testing::ValuesIn(outcome_cases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace

/*
 * Runs real batches through generate_files in temporary folders and checks what its progress
 * callback is told. The callbacks keep the batch_progress figures they receive, which are then
 * compared with each other and with the files on disk. A callback also steers the batch: returning
 * true lets it go on, returning false makes it end in generate_cancelled, whose files_done must
 * match the complete files left behind.
 */
#include "expect_throw.h"
#include "generator.h"
#include "platform.h"
#include "temp_folder.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace fs = std::filesystem;

namespace {

// generate_files takes sizes in megabytes but reports progress in bytes, so expected figures are
// multiplied by this.
constexpr std::int64_t megabyte = 1'048'576;

// Equal min_size and max_size mean the byte total must be known from the start; unequal ones mean
// it must stay unset.
struct batch_case {
    const char* name;
    std::int64_t files, min_size, max_size;
};

const batch_case batches[] = {
    {"same_size", 3, 9, 9},   // several pieces per file, size known up front
    {"mixed_sizes", 6, 0, 5}, // size known only as each file starts
    {"empty_files", 4, 0, 0},
};

// GoogleTest finds this by its name and parameter types, and prints the row's name in place of the
// struct's raw bytes.
void PrintTo(const batch_case& row, std::ostream* os) {
    *os << row.name;
}

class progress : public testing::TestWithParam<batch_case> {};

TEST_P(progress, figures_add_up_to_the_batch) {
    const batch_case& row = GetParam();
    temp_folder out;
    std::vector<batch_progress> calls;
    std::int64_t finished_bytes = 0;
    generate_files(row.files, out.str(), "", row.min_size, row.max_size, "bin",
                   [&](const batch_progress& p) {
                       // A rise in files_done means the file of the previous call is complete, so
                       // its full size moves into finished_bytes. With same_size, the first rise
                       // adds 9 * 1048576 = 9437184.
                       if (!calls.empty() && p.files_done > calls.back().files_done)
                           finished_bytes += calls.back().file_bytes_total;
                       EXPECT_EQ(p.batch_bytes_written, finished_bytes + p.file_bytes_written);
                       calls.push_back(p);
                       return true;
                   });

    // At least one call per file and a closing one, so 4 or more for three files. Stopping here on
    // failure also keeps front() and back() off an empty vector.
    ASSERT_GE(calls.size(), static_cast<std::size_t>(row.files) + 1);
    EXPECT_EQ(calls.front().files_done, 0);
    EXPECT_EQ(calls.front().batch_bytes_written, 0);
    std::int64_t on_disk = 0;
    for (const auto& name : out.names())
        on_disk += static_cast<std::int64_t>(fs::file_size(out.path / name));
    const batch_progress& last = calls.back();
    EXPECT_TRUE(last.finishing);
    EXPECT_EQ(last.files_done, row.files);
    EXPECT_EQ(last.batch_bytes_written, on_disk);
    // The last file has been moved into finished_bytes by now, so together with the sum checked in
    // the callback this means the closing call reports no bytes of a current file.
    EXPECT_EQ(last.batch_bytes_written, finished_bytes);
    // For same_size the total is 3 * 9 * 1048576 = 28311552. For empty_files it is a known 0,
    // which differs from no value.
    if (row.min_size == row.max_size)
        EXPECT_EQ(last.batch_bytes_total, row.files * row.min_size * megabyte);
    else
        EXPECT_EQ(last.batch_bytes_total, std::nullopt);

    std::int64_t before = 0, done_before = 0;
    bool finishing = false;
    for (const batch_progress& p : calls) {
        EXPECT_EQ(p.files_total, row.files);
        EXPECT_TRUE(p.finishing || !finishing) << "finishing comes last";
        finishing = p.finishing;
        if (finishing) {
            EXPECT_EQ(p.files_done, row.files);
        }
        EXPECT_GE(p.batch_bytes_written, before);
        EXPECT_GE(p.files_done, done_before);
        EXPECT_LE(p.file_bytes_written, p.file_bytes_total);
        before = p.batch_bytes_written;
        done_before = p.files_done;
    }
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(batches, progress, testing::ValuesIn(batches),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(progress, cancel_keeps_complete_files_and_removes_the_one_being_written) {
    // Stopped partway through the third file, which takes more than one piece.
    temp_folder out;
    try {
        generate_files(5, out.str(), "", 9, 9, "bin", [](const batch_progress& p) {
            return !(p.files_done == 2 && p.file_bytes_written > 0);
        });
        ADD_FAILURE() << "not cancelled";
    } catch (const generate_cancelled& cancelled) {
        EXPECT_EQ(cancelled.files_done, 2);
    }
    // The third file had bytes written when the callback said stop, so 3.bin must be gone.
    EXPECT_EQ(out.names(), (std::set<std::string>{"1.bin", "2.bin"}));
    for (const auto& name : out.names()) {
        EXPECT_EQ(fs::file_size(out.path / name), static_cast<std::uintmax_t>(9 * megabyte));
        EXPECT_TRUE(is_dense_zeros(out.path / name));
    }

    // Stopped between files, and before the first one.
    temp_folder between;
    EXPECT_THROW_MSG(generate_files(5, between.str(), "", 1, 1, "bin",
                                    [](const batch_progress& p) { return p.files_done < 1; }),
                     generate_cancelled, "The batch was cancelled; complete files: 1.");
    EXPECT_EQ(between.names(), std::set<std::string>{"1.bin"});
    temp_folder none;
    EXPECT_THROW(
        generate_files(5, none.str(), "", 1, 1, "bin", [](const batch_progress&) { return false; }),
        generate_cancelled);
    EXPECT_TRUE(none.names().empty());
}

TEST(progress, a_group_flush_tells_how_many_files_are_left_and_a_stop_waits_for_them) {
    // Enough files of data for one group to be flushed while the batch goes on.
    temp_folder out;
    std::vector<std::int64_t> left;
    // Stays -1 until the first flush report, then holds the files done at that moment. It doubles
    // as the stop signal: from then on each call returns false, while later calls still add to
    // left.
    std::int64_t done_at_stop = -1;
    try {
        generate_files(300, out.str(), "", 1, 1, "bin", [&](const batch_progress& p) {
            if (!p.finishing && p.files_to_make_safe > 0) {
                left.push_back(p.files_to_make_safe);
                if (done_at_stop < 0)
                    done_at_stop = p.files_done;
            }
            return done_at_stop < 0;
        });
        ADD_FAILURE() << "not cancelled";
    } catch (const generate_cancelled& cancelled) {
        EXPECT_EQ(cancelled.files_done, done_at_stop);
    }
    ASSERT_FALSE(left.empty()) << "never told between the flushes of a group";
    // Told while the group's last pieces are waited for, then after each file's flush.
    EXPECT_TRUE(std::is_sorted(left.rbegin(), left.rend()));
    // The values are above zero and never rise, so having as many distinct ones as the first value
    // means none was skipped: 3, 3, 2, 1 has three.
    EXPECT_EQ(std::set<std::int64_t>(left.begin(), left.end()).size(),
              static_cast<std::size_t>(left.front()))
        << "one file fewer after each flush";
    // The stop came during the group's flushes, which went on: every complete file stays whole.
    EXPECT_EQ(out.names().size(), static_cast<std::size_t>(done_at_stop));
    for (const auto& name : out.names())
        EXPECT_EQ(fs::file_size(out.path / name), static_cast<std::uintmax_t>(megabyte)) << name;
}

TEST(progress, a_failure_is_still_a_failure) {
    temp_folder out;
    std::vector<bool> finishing;
    EXPECT_THROW_MSG(generate_files(2, out.str() + "/missing", "", 1, 1, "bin",
                                    [&](const batch_progress& p) {
                                        finishing.push_back(p.finishing);
                                        return true;
                                    }),
                     generate_error,
                     filled_in("Cannot create '<out>/missing/1.bin': the folder '<out>/missing' "
                               "does not exist",
                               out.str()));
    // Exactly two calls: a batch that fails on its first file still gets its finishing call.
    EXPECT_EQ(finishing, (std::vector<bool>{false, true}))
        << "asked before the file, then finished";
}

// The middle of a range of the largest sizes is far beyond any disk, and never below zero: summed
// in 64 bits, the two ends would overflow.
TEST(progress, expects_a_batch_of_the_largest_sizes_to_be_huge) {
    temp_folder out;
    // The largest megabyte count whose bytes fit in 64 bits, 8796093022207.
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max() / megabyte;
    std::int64_t expected = -1;
    EXPECT_THROW(generate_files(3, out.str(), "", largest - 1, largest, "bin",
                                [&](const batch_progress& p) {
                                    expected = p.batch_bytes_expected;
                                    return false;
                                }),
                 generate_cancelled);
    // A loose bound that a wrapped sum below zero fails, as does the initial -1 if the callback
    // never ran.
    EXPECT_GE(expected, std::numeric_limits<std::int64_t>::max() / 4);
    EXPECT_TRUE(out.names().empty());
}

// The "about" total is the sizes already drawn and the middle size for the files to come: never
// below what was written, and the whole once the last file is begun.
TEST(progress, the_expected_total_follows_the_sizes_drawn) {
    temp_folder out;
    std::vector<batch_progress> calls;
    generate_files(4, out.str(), "", 0, 16, "bin", [&](const batch_progress& p) {
        calls.push_back(p);
        return true;
    });
    std::int64_t on_disk = 0;
    for (const auto& name : out.names())
        on_disk += static_cast<std::int64_t>(fs::file_size(out.path / name));
    for (const batch_progress& p : calls) {
        EXPECT_GE(p.batch_bytes_expected, p.batch_bytes_written);
        // The fourth and last file has begun and its size is drawn, so no middle size is left in
        // the estimate. Should that file draw 0, this check is passed over.
        if (p.files_done == 3 && p.file_bytes_total > 0) {
            EXPECT_EQ(p.batch_bytes_expected, on_disk);
        }
    }
}

} // namespace

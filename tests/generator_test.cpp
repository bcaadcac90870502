/*
 * Runs generate_files on fresh temporary folders and then looks at what is on the disk: names,
 * sizes, and whether the content is zeros really stored. The tests go from batches that succeed,
 * through arguments refused before any file exists, to a batch stopped halfway by an entry already
 * at one file's path. The last two go below generate_files to the functions that write zeros, with
 * sizes that whole megabytes never reach. One of them changes the global around_cache_allowed and
 * has to set it back for the tests that follow.
 */
#include "expect_throw.h"
#include "generator.h"
#include "new_file.h"
#include "platform.h"
#include "temp_folder.h"
#include "test_seam.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t megabyte = 1'048'576;

// Binary mode keeps Windows from changing line ends, so the text compared is what the file holds.
std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(generate_files, writes_whole_megabytes_of_real_zeros) {
    temp_folder out;
    generate_files(3, out.str(), "", 2, 2, "bin");
    ASSERT_EQ(out.names(), (std::set<std::string>{"1.bin", "2.bin", "3.bin"}));
    for (const auto& name : out.names()) {
        EXPECT_EQ(fs::file_size(out.path / name), 2 * megabyte) << name;
        // The size alone would not show a sparse file, which has the right length without its
        // zeros being stored.
        EXPECT_TRUE(is_dense_zeros(out.path / name)) << name;
    }

    temp_folder empty;
    generate_files(2, empty.str(), "", 0, 0, "txt");
    // The whole range lies below zero, and the file is expected to be empty, not refused. The
    // pattern has no {i}, and "neg" keeps this file's name apart from the two above.
    generate_files(1, empty.str(), "neg", -3, -1, "txt");
    for (const auto& name : empty.names())
        EXPECT_EQ(fs::file_size(empty.path / name), 0u) << name;
    EXPECT_EQ(empty.names().size(), 3u);
}

// Each file draws its own size, and both ends of the range come up: 64 draws of two sizes all
// alike would come once in 2^63 runs.
TEST(generate_files, draws_each_size_from_the_whole_range) {
    temp_folder out;
    generate_files(64, out.str(), "", 0, 1, "txt");
    std::set<std::uintmax_t> sizes;
    for (const auto& name : out.names())
        sizes.insert(fs::file_size(out.path / name));
    EXPECT_EQ(sizes, (std::set<std::uintmax_t>{0, megabyte}));
}

TEST(generate_files, draws_one_of_the_eight_extensions_per_file) {
    // No extension and an empty one must both mean a random draw.
    for (const auto& selected : {std::optional<std::string>(), std::optional<std::string>("")}) {
        temp_folder out;
        // If the draws are even, a given extension is missing from 200 files with a chance of
        // (7/8)^200, so some one of the eight is missing about twice in 10^11 runs.
        generate_files(200, out.str(), "", 0, 0, selected);
        std::map<std::string, int> seen;
        for (const auto& name : out.names())
            ++seen[fs::path(name).extension().string().substr(1)];
        ASSERT_EQ(seen.size(), extentions.size());
        for (const auto ext : extentions)
            EXPECT_TRUE(seen.count(std::string(ext))) << ext;
    }
    temp_folder fixed;
    // An extension given by the caller is used whole, even with a dot inside it.
    generate_files(3, fixed.str(), "", 0, 0, "tar.gz");
    EXPECT_EQ(fixed.names(), (std::set<std::string>{"1.tar.gz", "2.tar.gz", "3.tar.gz"}));
}

TEST(generate_files, uses_the_folder_text_as_given) {
    temp_folder out;
    fs::create_directory(out.path / "sub");
    // The folder already ends in a slash and the pattern leads into a sub-folder, which has to
    // exist beforehand.
    generate_files(1, out.str() + "/", "sub/{i}", 0, 0, "txt");
    EXPECT_TRUE(fs::exists(out.path / "sub" / "1.txt"));
    EXPECT_EQ(out.names(), std::set<std::string>{"sub"});
}

TEST(generate_files, writes_nothing_for_no_files) {
    temp_folder out;
    // The pattern has an unknown field and the range is inverted, yet nothing is thrown: with no
    // files to write, neither is judged.
    for (std::int64_t files :
         {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min()})
        EXPECT_NO_THROW(generate_files(files, out.str(), "{n}", 5, 4, "txt"));
    // Nor is the folder looked for, which here does not exist.
    EXPECT_NO_THROW(generate_files(0, out.str() + "/missing", "", 1, 1));
    EXPECT_TRUE(out.names().empty());
}

TEST(generate_files, fails_before_creating_a_file) {
    temp_folder out;
    EXPECT_THROW_MSG(generate_files(3, out.str() + "/missing", "", 0, 0, "txt"), generate_error,
                     filled_in("Cannot create '<out>/missing/1.txt': the folder '<out>/missing' "
                               "does not exist",
                               out.str()));
    // A folder named in the pattern is not created on the way; the message names the full path of
    // that folder, not the batch's.
    EXPECT_THROW_MSG(generate_files(3, out.str(), "sub/{i}", 0, 0, "txt"), generate_error,
                     filled_in("Cannot create '<out>/sub/1.txt': the folder '<out>/sub' does not "
                               "exist",
                               out.str()));
    EXPECT_THROW_MSG(generate_files(3, out.str(), "", 5, 4, "txt"), generate_error,
                     "The size range is empty: the min size of 5 MB is greater than the max size "
                     "of 4 MB.");
    // Judged once, before any draw: a draw per file could pass or fail by chance.
    constexpr std::int64_t too_many_megabytes =
        std::numeric_limits<std::int64_t>::max() / 1048576 + 1;
    // 2^63 - 1 divided by 1048576 is 8796093022207, the largest size whose bytes fit in 64 bits.
    // One more is 2^43 MB, or 2^63 bytes, just too many.
    EXPECT_THROW_MSG(
        generate_files(1, out.str(), "", too_many_megabytes, too_many_megabytes, "txt"),
        generate_error,
        "The max size of 8796093022208 MB is too large; the largest is 8796093022207 MB.");
    EXPECT_THROW_MSG(
        generate_files(50, out.str(), "", 1, std::numeric_limits<std::int64_t>::max(), "txt"),
        generate_error,
        "The max size of 9223372036854775807 MB is too large; the largest is 8796093022207 MB.");
    // Cut at the NUL, this would have been written as a file named "a" in the folder.
    EXPECT_THROW_MSG(
        generate_files(1, out.str() + std::string("/a\0b", 4), "", 0, 0, "txt"), generate_error,
        "Cannot create '" + out.str() + "/a\\0b/1.txt': the path contains a NUL character");
    // Covers all the calls above at once: none of them may have left a file, not even the first of
    // its batch.
    EXPECT_TRUE(out.names().empty());
}

// Each kind of entry that may already sit at the third file's path.
struct existing_entry {
    const char* name;
    // Puts the entry at the path "at"; "outside" lies in another folder and is the target of the
    // two kinds that are links.
    void (*make)(const fs::path& at, const fs::path& outside);
    // Rows that need a symbolic link are skipped where the user may not make one.
    bool is_link = false;
};

const existing_entry existing_entries[] = {
    {"file",
     [](const fs::path& at, const fs::path&) {
         std::ofstream(at) << "keep me";
     }},
    {"folder",
     [](const fs::path& at, const fs::path&) {
         fs::create_directory(at);
     }},
    {"link_to_file",
     [](const fs::path& at, const fs::path& outside) {
         std::ofstream(outside) << "keep me";
         fs::create_symlink(outside, at);
     },
     true},
    {"dangling_link",
     [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); }, true},
};

// Windows lets only some users make symbolic links.
bool can_make_links() {
    temp_folder probe;
    std::error_code error;
    // The overload with an error code reports a refusal without throwing. The target need not
    // exist, since a link may dangle.
    fs::create_symlink(probe.path / "target", probe.path / "link", error);
    return !error;
}

void PrintTo(const existing_entry& row, std::ostream* os) {
    *os << row.name;
}

class existing : public testing::TestWithParam<existing_entry> {};

TEST_P(existing, entry_stops_the_batch_and_stays_as_it_was) {
    if (GetParam().is_link && !can_make_links())
        GTEST_SKIP() << "this user may not make symbolic links here";
    temp_folder out, elsewhere;
    const fs::path third = out.path / "3.txt", outside = elsewhere.path / "target";
    GetParam().make(third, outside);
    // symlink_status looks at the entry itself, so a link counts as a link and not as the file it
    // leads to.
    const auto before = fs::symlink_status(third).type();

    // All four kinds give the same reason, that the entry exists; a link is not followed, whether
    // its target is there or not.
    EXPECT_THROW_MSG(generate_files(5, out.str(), "", 1, 1, "txt"), generate_error,
                     "Cannot create '" + out.str() +
                         "/3.txt': " + os_reason(EEXIST, windows_file_exists));

    // Files 1 and 2 were complete before the third failed, and 4 and 5 were never begun.
    EXPECT_EQ(out.names(), (std::set<std::string>{"1.txt", "2.txt", "3.txt"}));
    for (const char* name : {"1.txt", "2.txt"}) {
        EXPECT_EQ(fs::file_size(out.path / name), megabyte);
        EXPECT_TRUE(is_dense_zeros(out.path / name));
    }
    EXPECT_EQ(fs::symlink_status(third).type(), before);
    // This check does follow links, so it holds for the plain file and the link to a file, and
    // skips the folder and the dangling link.
    if (fs::is_regular_file(third)) {
        EXPECT_EQ(read_all(third), "keep me");
    }
    // Creating a file through the dangling link would have made its target appear here.
    EXPECT_EQ(fs::exists(outside), std::string(GetParam().name) == "link_to_file");
    if (fs::exists(outside)) {
        EXPECT_EQ(read_all(outside), "keep me");
    }
}

INSTANTIATE_TEST_SUITE_P(kinds, existing, testing::ValuesIn(existing_entries),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(write_zeros, writes_sizes_that_are_not_whole_buffers_or_pieces) {
    temp_folder out;
    // A piece is 256 buffers of 64 KiB, 16 MiB in all.
    constexpr std::int64_t buffer = 65536, piece = 256 * buffer;
    // One byte either side of each boundary, and sizes that leave a remainder: 3 * buffer + 17 is
    // three full buffers and 17 bytes, and the last size is two pieces, one buffer and 5 bytes.
    for (std::int64_t size : {std::int64_t{1}, buffer - 1, buffer, buffer + 1, 3 * buffer + 17,
                              piece - 1, piece + 1, 2 * piece + buffer + 5}) {
        const auto file = out.path / std::to_string(size);
        write_zero_file(out.str(), std::to_string(size), size);
        EXPECT_EQ(fs::file_size(file), static_cast<std::uintmax_t>(size));
        EXPECT_TRUE(is_dense_zeros(file));
    }
}

// Whatever way each piece takes, around the cache or through it, the pieces land where they are
// written, and when the cache may not be bypassed every piece goes through it.
struct piece_case {
    // Also used as the name of the file written, so it has to be unique among the rows.
    const char* name;
    std::int64_t size;
    bool around_allowed;
};

const piece_case piece_cases[] = {
    {"whole_pieces", 2 * largest_piece, true},
    {"a_tail_of_no_whole_block", largest_piece + 5, true},
    {"only_part_of_a_block", 5, true},
    {"through_the_cache_by_choice", 2 * largest_piece + 5, false},
};

TEST(write_zeros, writes_each_piece_at_its_place_around_the_cache_or_through_it) {
    temp_folder out;
    for (const piece_case& row : piece_cases) {
        SCOPED_TRACE(row.name);
        around_cache_allowed = row.around_allowed;
        const held_folder batch = open_folder(out.str(), row.name);
        const held_folder folder = open_entry_folder(batch, "", row.name);
        const std::string path = path_in(batch, row.name);
        new_file file = create_new_file(folder, row.name, path);
        // Each offset is a multiple of largest_piece and only the last piece may be shorter: a
        // size of largest_piece + 5 is written as one full piece at 0 and 5 bytes at
        // largest_piece.
        for (std::int64_t offset = 0; offset < row.size; offset += largest_piece)
            write_zeros(file, path, offset, std::min(row.size - offset, largest_piece));
        // The setting is shared by the whole program, so it goes back to its usual value before
        // anything is checked.
        around_cache_allowed = true;
        close_file(file.handle, path);
        close_folder(folder);
        close_folder(batch);
        // Only one direction is demanded: a file must not go around the cache when that is
        // forbidden, but when it is allowed either way will do.
        EXPECT_TRUE(!file.around_cache || row.around_allowed);
        EXPECT_EQ(fs::file_size(path), static_cast<std::uintmax_t>(row.size));
        EXPECT_TRUE(is_dense_zeros(path));
    }
}

} // namespace

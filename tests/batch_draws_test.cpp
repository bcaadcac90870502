// Batches replayed from a seed, sizes in any whole number of bytes, and the first number.
#include "expect_throw.h"
#include "generator.h"
#include "random_content.h"
#include "random_source.h"
#include "temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each file's name and its bytes.
using batch_files = std::map<std::string, std::string>;

// Keyed by name, so comparing two of these maps checks names and contents at once, whatever order
// the folder lists them in. Binary mode keeps Windows from translating line ends, which would
// change the sizes.
batch_files read_batch(const fs::path& folder) {
    batch_files files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[utf8_of(entry.path().filename())] = {std::istreambuf_iterator<char>(in), {}};
    }
    return files;
}

// The fields are filled by position, so this list has to follow the order of batch_request.
batch_request request_in(const temp_folder& out, std::int64_t files, std::int64_t min_size,
                         std::int64_t max_size, std::int64_t unit, std::uint64_t seed) {
    return {files, out.str(), "f{i}", min_size, max_size, unit, std::nullopt, seed};
}

// Equal sizes fold into one, which leaves the distinct sizes a batch drew.
std::set<std::int64_t> sizes_of(const batch_files& files) {
    std::set<std::int64_t> sizes;
    for (const auto& [name, bytes] : files)
        sizes.insert(static_cast<std::int64_t>(bytes.size()));
    return sizes;
}

// Pinned, so that a change of the engine or of the draw, on any platform or library, shows here.
TEST(seeded_draws, draw_the_same_numbers_everywhere) {
    // Two generators from one seed, each used for one kind of draw, so that the two pinned rows do
    // not depend on how the calls alternate.
    seeded_draws extensions(42), sizes(42);
    std::vector<std::uint64_t> picked;
    std::vector<std::int64_t> drawn;
    for (int i = 0; i < 6; ++i) {
        picked.push_back(extensions.below(8));
        drawn.push_back(sizes.between(-5, 1'000'000));
    }
    EXPECT_EQ(picked, (std::vector<std::uint64_t>{6, 5, 6, 1, 7, 0}));
    EXPECT_EQ(drawn, (std::vector<std::int64_t>{755155, 639030, 752144, 136268, 903269, 94063}));
}

#ifdef __GLIBCXX__
// A batch of whole megabytes draws from a seed what the library's distribution drew from the same
// engine, ranges near the ends of 64 bits included.
TEST(seeded_draws, match_the_distribution_batches_drew_before) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    // Includes a range of one value, ranges of a power of two, and the full 64 bits, where the
    // number of values, high - low + 1, no longer fits in 64 bits.
    const std::pair<std::int64_t, std::int64_t> ranges[] = {
        {1, 2}, {0, 7}, {1, 10}, {-3, 3}, {0, most}, {-most - 1, most}, {5, 5}};
    for (const std::uint64_t seed : {0ull, 1ull, 42ull, 0xffffffffffffffffull})
        for (const auto& [low, high] : ranges) {
            // Both engines run on through 200 draws. If one side took a different number of engine
            // values for a draw, the draws after it would drift apart too.
            seeded_draws ours(seed);
            std::mt19937_64 engine(seed);
            std::uniform_int_distribution<std::int64_t> library(low, high);
            for (int i = 0; i < 200; ++i)
                ASSERT_EQ(ours.between(low, high), library(engine))
                    << "seed " << seed << ", " << low << " to " << high << ", draw " << i;
        }
}
#endif

TEST(random_content, is_the_same_bytes_however_it_is_cut_into_pieces_and_in_any_order) {
    constexpr std::int64_t block = random_content::block;
    // The 37 bytes past five blocks make the end a partial block.
    std::string whole(5 * block + 37, '\0'), pieces(whole.size(), '\0');
    const random_content file(42, 7);
    file.fill(0, whole.data(), whole.size());
    // The last pieces first, as a piece made ahead of its turn is.
    file.fill(3 * block, pieces.data() + 3 * block, pieces.size() - 3 * block);
    // Two blocks in one call, between the tail filled before and the first block filled next; the
    // three pieces cover the whole without overlap.
    file.fill(block, pieces.data() + block, 2 * block);
    file.fill(0, pieces.data(), block);
    EXPECT_EQ(whole, pieces);
    // Pinned: the bytes are the same on every platform.
    const unsigned char first[] = {0x28, 0x48, 0xd2, 0xab, 0xb2, 0xd5, 0xb0, 0x29};
    EXPECT_EQ(whole.substr(0, 8), std::string(reinterpret_cast<const char*>(first), 8));

    // One differs from the file above in the first argument, 43 for 42, the other in the second, 8
    // for 7. Either change alone has to give other bytes.
    std::string other(64, '\0'), next(64, '\0');
    random_content(43, 7).fill(0, other.data(), other.size());
    random_content(42, 8).fill(0, next.data(), next.size());
    EXPECT_NE(whole.substr(0, 64), other);
    EXPECT_NE(whole.substr(0, 64), next);
    // The second block must not start as the first does, or the content would repeat within a
    // file.
    EXPECT_NE(whole.substr(0, 64), whole.substr(block, 64));
}

TEST(generate_batch, the_same_seed_makes_the_same_batch_and_another_seed_another) {
    temp_folder first, again, other;
    // Sizes are drawn from 0, 4096, 8192 and 12288 bytes. Since no extension is chosen here, the
    // comparison covers whatever names the batch settles on as well.
    generate_batch(request_in(first, 40, 0, 3 * 4096, 4096, 7));
    generate_batch(request_in(again, 40, 0, 3 * 4096, 4096, 7));
    generate_batch(request_in(other, 40, 0, 3 * 4096, 4096, 8));
    const batch_files made = read_batch(first.path);
    // Checked on its own, because two empty folders would also compare equal.
    EXPECT_EQ(made.size(), 40u);
    EXPECT_EQ(made, read_batch(again.path));
    EXPECT_NE(made, read_batch(other.path));
}

// Every multiple of the unit from the least to the largest comes up, and nothing between them:
// 60 draws of three sizes miss one once in 10^10 runs.
TEST(generate_batch, draws_whole_multiples_of_the_finest_unit) {
    temp_folder kibibytes, exact;
    generate_batch(request_in(kibibytes, 60, 1024, 3072, 1024, fresh_seed()));
    EXPECT_EQ(sizes_of(read_batch(kibibytes.path)), (std::set<std::int64_t>{1024, 2048, 3072}));
    // Equal ends leave one possible size, and 4097 is one byte past 4 KiB, so a size rounded to a
    // coarser unit would show.
    generate_batch(request_in(exact, 5, 4097, 4097, 1, fresh_seed()));
    EXPECT_EQ(sizes_of(read_batch(exact.path)), (std::set<std::int64_t>{4097}));
    for (const auto& [name, bytes] : read_batch(exact.path))
        EXPECT_TRUE(is_dense_zeros(exact.path / name)) << name;
}

TEST(generate_batch, numbers_the_files_from_its_start) {
    temp_folder out;
    // Empty files are enough, as only names are compared. The extension is fixed below so that the
    // names are known in full.
    batch_request asked = request_in(out, 3, 0, 0, batch_request::megabyte, 1);
    asked.selected_ext = "txt";
    // Starting at 99 takes the numbers from two digits to three within the batch.
    asked.start = 99;
    generate_batch(asked);
    EXPECT_EQ(out.names(), (std::set<std::string>{"f99.txt", "f100.txt", "f101.txt"}));
}

TEST(generate_batch, refuses_what_it_cannot_make_before_any_file) {
    temp_folder out;
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    batch_request beyond = request_in(out, 3, 0, 0, batch_request::megabyte, 1);
    // Three files would need the numbers ending in 806, 807 and 808, and the last of these is one
    // more than 64 signed bits hold.
    beyond.start = most - 1;
    EXPECT_THROW_MSG(generate_batch(beyond), batch_refused,
                     "The numbers from 9223372036854775806 for 3 files go beyond the largest, "
                     "9223372036854775807.");
    // The max size, 2048, is twice the unit, so only the min size can be what is refused.
    EXPECT_THROW_MSG(generate_batch(request_in(out, 3, 1000, 2048, 1024, 1)), batch_refused,
                     "The size of 1000 bytes is no whole multiple of its unit, 1024 bytes.");
    // Both sizes are multiples of 1024, which leaves their order as the one thing wrong.
    EXPECT_THROW_MSG(generate_batch(request_in(out, 3, 3072, 1024, 1024, 1)), generate_error,
                     "The size range is empty: the min size of 3072 bytes is greater than the max "
                     "size of 1024 bytes.");
    // Holds for all three requests above, as they share this folder.
    EXPECT_TRUE(out.names().empty());
}

} // namespace

namespace {

// What a batch would make is what it then makes, name by name and size by size.
TEST(each_planned_file, names_and_sizes_the_files_a_batch_then_makes) {
    temp_folder out;
    // The seed is fresh on each run but kept in the request, so the plan and the batch draw the
    // same sizes, from 0 to 2560 bytes in steps of 512.
    batch_request asked = request_in(out, 30, 0, 5 * 512, 512, fresh_seed());
    asked.start = 7;
    std::vector<std::pair<std::string, std::int64_t>> planned;
    each_planned_file(asked, 30, [&](const std::string& path, std::int64_t size) {
        planned.emplace_back(path, size);
        return true;
    });
    generate_batch(asked);
    const batch_files made = read_batch(out.path);
    ASSERT_EQ(planned.size(), made.size());
    for (std::size_t i = 0; i < planned.size(); ++i) {
        // Cuts off the folder and the separator after it, leaving a name as read_batch() keys it.
        const std::string name = planned[i].first.substr(out.str().size() + 1);
        // The plan comes in number order, so entry i carries number 7 + i. The extension is drawn,
        // hence the cut at the dot.
        EXPECT_EQ(name.substr(0, name.find('.')), std::string("f").append(std::to_string(7 + i)));
        ASSERT_TRUE(made.count(name)) << name;
        EXPECT_EQ(static_cast<std::int64_t>(made.at(name).size()), planned[i].second) << name;
    }
    // The callback's return value decides whether the walk goes on: calls one and two return true,
    // the third returns false and has to be the last.
    int told = 0;
    each_planned_file(asked, 30, [&](const std::string&, std::int64_t) { return ++told < 3; });
    EXPECT_EQ(told, 3);
}

} // namespace

namespace {

// Odd sizes around the pieces' grid and the sectors', so that the last piece goes through the
// cache where the file system needs whole sectors around it.
batch_request random_batch(const temp_folder& out, std::uint64_t seed) {
    // A unit of one byte lets the size be any from 1 byte to one past 9 MiB.
    batch_request asked = request_in(out, 12, 1, 9 * 1024 * 1024 + 1, 1, seed);
    asked.content = content_kind::random;
    asked.selected_ext = "bin";
    return asked;
}

TEST(random_content_batch, is_each_files_own_stream_the_same_from_the_same_seed) {
    temp_folder first, again, other;
    generate_batch(random_batch(first, 99));
    generate_batch(random_batch(again, 99));
    generate_batch(random_batch(other, 100));
    const batch_files made = read_batch(first.path);
    EXPECT_EQ(made, read_batch(again.path));
    EXPECT_NE(made, read_batch(other.path));
    // The same request built again gives the sizes to expect, without reading them from the files
    // under test.
    each_planned_file(random_batch(first, 99), 12, [&](const std::string& path, std::int64_t size) {
        const std::string name = path.substr(first.str().size() + 1);
        std::string expected(static_cast<std::size_t>(size), '\0');
        // The file's number picks its stream: "f5.bin" loses its first letter, and stoll reads 5
        // and stops at the dot.
        random_content(99, std::stoll(name.substr(1))).fill(0, expected.data(), expected.size());
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of content.
        EXPECT_TRUE(made.at(name) == expected) << name << ", " << size << " bytes";
        return true;
    });
}

TEST(random_content_batch, shares_no_block_between_its_files) {
    temp_folder out;
    generate_batch(random_batch(out, fresh_seed()));
    std::set<std::string> blocks;
    std::size_t count = 0;
    // Only whole pieces of 4096 bytes count: a file of 10,000 bytes gives two, and its last 1808
    // bytes are left out.
    for (const auto& [name, bytes] : read_batch(out.path))
        for (std::size_t at = 0; at + 4096 <= bytes.size(); at += 4096, ++count)
            blocks.insert(bytes.substr(at, 4096));
    // Keeps the next check from passing on a batch with hardly any blocks.
    EXPECT_GT(count, 1000u);
    // The set is as large as the count only if no block came twice, be it in two files or within
    // one.
    EXPECT_EQ(blocks.size(), count);
}

} // namespace

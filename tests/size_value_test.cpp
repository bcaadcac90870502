// Sizes as a command line gives them: a table of texts and what each reads as.
#include "expect_throw.h"
#include "size_value.h"

#include <gtest/gtest.h>

namespace {

struct size_row {
    const char* name;
    const char* text;
    std::int64_t bytes, unit; // 0 and 0 for a text that is refused
    const char* refusal = "";
};

constexpr std::int64_t mib = 1'048'576;

// The refused rows at the edge are one step past a signed 64-bit count: 8796093022208 is 2^43,
// which times 2^20 bytes makes 2^63, and 8388608T is 2^23 times 2^40, the same, while the largest
// row accepted is 2^63 - 1. The row of twenty nines is beyond 64 bits before its unit is even
// applied.
const size_row rows[] = {
    {"plain_is_megabytes", "3", 3 * mib, mib},
    {"blanks_around", " 2 ", 2 * mib, mib},
    {"negative_plain", "-1", -mib, mib},
    {"bytes", "4097B", 4097, 1},
    {"kibibytes", "4K", 4096, 1024},
    {"lower_case", "4k", 4096, 1024},
    {"kib", "4KiB", 4096, 1024},
    {"kilobytes", "4KB", 4000, 1000},
    {"mebibytes", "10M", 10 * mib, mib},
    {"gibibytes", "1G", 1024 * mib, mib * 1024},
    {"gigabytes", "1GB", 1'000'000'000, 1'000'000'000},
    {"tebibytes", "2T", 2 * 1024 * 1024 * mib, 1024 * 1024 * mib},
    {"largest_in_bytes", "9223372036854775807B", 9223372036854775807, 1},
    {"fraction", "1.5G", 0, 0,
     "--max: '1.5G' is not a size: give a whole number, with K, M, G or T (powers of 1024), KB, "
     "MB, GB or TB (powers of 1000), or B for bytes."},
    {"unknown_unit", "3X", 0, 0,
     "--max: '3X' is not a size: give a whole number, with K, M, G or T (powers of 1024), KB, MB, "
     "GB or TB (powers of 1000), or B for bytes."},
    {"unit_alone", "K", 0, 0,
     "--max: 'K' is not a size: give a whole number, with K, M, G or T (powers of 1024), KB, MB, "
     "GB or TB (powers of 1000), or B for bytes."},
    {"empty", "", 0, 0,
     "--max: '' is not a size: give a whole number, with K, M, G or T (powers of 1024), KB, MB, GB "
     "or TB (powers of 1000), or B for bytes."},
    {"beyond_64_bits_in_its_unit", "8796093022208", 0, 0, "--max: '8796093022208' is too large."},
    {"beyond_64_bits_of_digits", "99999999999999999999K", 0, 0,
     "--max: '99999999999999999999K' is too large."},
    {"exbibytes_in_tebibytes", "8388608T", 0, 0, "--max: '8388608T' is too large."},
};

// GoogleTest finds this through the row's namespace and prints the name in place of the raw bytes.
void PrintTo(const size_row& row, std::ostream* os) {
    *os << row.name;
}

class sizes : public testing::TestWithParam<size_row> {};

TEST_P(sizes, read_as_bytes_in_their_unit_or_are_refused_by_name) {
    const size_row& row = GetParam();
    // A unit of 0 marks a refused text; there is no value to compare, so the whole message is.
    if (row.unit == 0) {
        EXPECT_THROW_MSG(parse_size("--max", row.text), number_error, row.refusal);
        return;
    }
    const size_value read = parse_size("--max", row.text);
    EXPECT_EQ(read.bytes, row.bytes);
    EXPECT_EQ(read.unit, row.unit);
}

// The row's name ends the test's name, so each row needs one of its own, made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(texts, sizes, testing::ValuesIn(rows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(sizes, draw_in_the_finest_unit_both_are_multiples_of) {
    const auto unit = [](const char* a, const char* b) {
        return common_unit(parse_size("--min", a), parse_size("--max", b));
    };
    EXPECT_EQ(unit("1", "2"), mib);
    EXPECT_EQ(unit("1K", "3K"), 1024);
    // The unit expected is the greatest common divisor of the two units, not of the two sizes:
    // 1048576 and 1572864 bytes share 524288, yet the answer is 1024.
    EXPECT_EQ(unit("1", "1536K"), 1024);
    // 1000 is 8 times 125 and 1024 is 8 times 128.
    EXPECT_EQ(unit("1KB", "1K"), 8);
    EXPECT_EQ(unit("1G", "7B"), 1);
}

} // namespace

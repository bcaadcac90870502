/*
 * Checks how a file name pattern becomes names, through tables of rows and a few single tests.
 * Rows that make or refuse a batch go through generate_files into a temporary folder, where the
 * names on disk are compared too; the rest call base_name or shown_text directly, without files.
 * The single tests hold the limits: which numbers are characters, how wide a field may be, and how
 * messages shorten long text and spell out a NUL.
 */
#include "expect_throw.h"
#include "generator.h"
#include "name_pattern.h"
#include "platform.h"
#include "shown_text.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace {

// The expected names include the extension. The set sorts itself, so f10.txt may stand last in its
// row though it sorts before f2.txt.
struct naming_case {
    const char* name;
    std::string pattern;
    std::int64_t files;
    std::set<std::string> expected;
};

struct malformed_case {
    const char* name;
    std::string pattern;
    std::string error;
};

// clang-format off
const naming_case naming_cases[] = {
    {"empty_pattern_is_the_number", "", 3, {"1.txt", "2.txt", "3.txt"}},
    {"plain_pattern_gets_number_appended", "report", 2, {"report1.txt", "report2.txt"}},
    {"field_takes_number", "file-{i}", 2, {"file-1.txt", "file-2.txt"}},
    {"no_leading_zeros_past_nine", "f{i}", 10,
     {"f1.txt", "f2.txt", "f3.txt", "f4.txt", "f5.txt", "f6.txt", "f7.txt", "f8.txt", "f9.txt", "f10.txt"}},
    {"field_repeats", "{i}-copy-{i}", 2, {"1-copy-1.txt", "2-copy-2.txt"}},
    {"doubled_braces_are_literal", "a{{b}}{i}", 1, {"a{b}1.txt"}},
    {"field_inside_literal_braces", "{{{i}}}", 1, {"{1}.txt"}},
    {"zero_padded_width", "{i}-{i:03}", 2, {"1-001.txt", "2-002.txt"}},
    {"fill_and_align", "{i}-{i:_>4}", 1, {"1-___1.txt"}},
    {"nested_width_field", "{i:{i}}", 1, {"1.txt"}},
    {"spec_without_plain_field_is_literal", "file-{i:03}", 2, {"file-{i:03}1.txt", "file-{i:03}2.txt"}},
    {"conversion_without_plain_field_is_literal", "{i!r}", 1, {"{i!r}1.txt"}},
    {"unpaired_brace_without_field_is_literal", "{i", 1, {"{i1.txt"}},
    {"one_file_may_have_a_name_without_number", "{{i}}", 1, {"{i}.txt"}},
};

// These endings are C strings, so a row wraps its own first words in std::string before adding
// one: two character pointers cannot be added.
constexpr const char* only_i = "; only {i}, the file's number, may be used.";
constexpr const char* no_number =
    " cannot show a number; a field may give a fill and an alignment, a sign, a width and a type "
    "(d, x, X, o, b or c), as in {i:03}, {i:>4} or {i:#x}.";
constexpr const char* too_wide =
    "asks for a width beyond 4096 characters; no file name can be that long.";

// Each pattern fails at the first file; the message goes on after "The file name pattern '<pattern>' ".
const malformed_case malformed_patterns[] = {
    {"unknown_name", "{i}-{n}", std::string("has the unknown field '{n}'") + only_i},
    {"unknown_name_with_spec", "{i}{n:03}", std::string("has the unknown field '{n:03}'") + only_i},
    {"empty_field", "{i}-{}", std::string("has the unknown field '{}'") + only_i},
    {"positional_field", "{i}-{0}", std::string("has the unknown field '{0}'") + only_i},
    {"positional_nested_width", "{i}{i:{}}", std::string("has the unknown field '{}'") + only_i},
    {"unpaired_open_brace", "{i}-{", "has an unmatched '{'; write '{{' for a literal brace."},
    {"unclosed_field", "{i}-{i", "has an unmatched '{'; write '{{' for a literal brace."},
    {"unclosed_spec", "{i}-{i:03", "has an unmatched '{'; write '{{' for a literal brace."},
    {"unpaired_close_brace", "{i}-}", "has an unmatched '}'; write '}}' for a literal brace."},
    {"spec_not_for_integers", "{i}{i:s}", std::string("has the field '{i:s}', whose format 's'") + no_number},
    {"precision_for_an_integer", "{i}{i:.2}", std::string("has the field '{i:.2}', whose format '.2'") + no_number},
    {"width_beyond_any_path", "{i}{i:4097}", too_wide},
    {"width_beyond_64_bits", "{i}{i:099999999999999999999}", too_wide},
    {"only_doubled_braces", "{{i}}", "gives every file the same name '{i}'; write {i} where the number goes."},
    {"only_doubled_braces_inside_text", "a{{i}}b", "gives every file the same name 'a{i}b'; write {i} where the number goes."},
    {"field_nested_twice", "{i:{i:{i}}}", "nests a field inside a nested field; only one level, such as {i:{i}}, is allowed."},
    {"unpaired_brace_inside_a_nested_field", "{i}{i:{{}", "has an unmatched '{'; write '{{' for a literal brace."},
    {"character_with_a_sign", "{i}{i:+c}", std::string("has the field '{i:+c}', whose format '+c'") + no_number},
};

// The number goes in directly, so a row can reach 128512 without a batch of that many files.
struct numbered_case {
    const char* name;
    std::string pattern;
    std::int64_t number;
    // Compared with its length, so the row with a NUL builds its string from a pointer and a
    // count; the literal alone would end before the NUL.
    std::string expected;
};

// The character of a code point comes out in UTF-8, as many bytes as it takes.
const numbered_case numbered_cases[] = {
    {"character_of_one_byte", "{i}={i:c}", 65, "65=A"},
    {"character_of_two_bytes", "{i}={i:c}", 0x141, "321=\xC5\x81"},
    {"character_of_four_bytes", "{i}={i:c}", 0x1F600, "128512=\xF0\x9F\x98\x80"},
    {"character_centred", "{i}={i:*^3c}", 66, "66=*B*"},
    {"character_slash_leads_into_a_folder", "{i}{i:c}b", 47, "47/b"},
    {"character_nul_is_left_to_the_nul_check", "{i}{i:c}", 0, std::string("0\0", 2)},
    {"hexadecimal", "{i}={i:#x}", 255, "255=0xff"},
};
// clang-format on

void PrintTo(const naming_case& row, std::ostream* os) {
    *os << row.name;
}
// GoogleTest finds PrintTo through the namespace of the row's type, so the overloads must stay in
// this one; without them a failure would show the row's raw bytes.
void PrintTo(const malformed_case& row, std::ostream* os) {
    *os << row.name;
}
void PrintTo(const numbered_case& row, std::ostream* os) {
    *os << row.name;
}

// GoogleTest takes letters, digits and underscores in a test name and refuses duplicates, so a new
// row's name must keep to that.
template <class Row>
std::string row_name(const testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

class naming : public testing::TestWithParam<naming_case> {};

TEST_P(naming, gives_each_file_its_name) {
    // Looks at the expected names and not at the pattern: {i}-{i:03} holds a colon but its names
    // do not, while file-{i:03} keeps its colon in file-{i:03}1.txt.
    for (const std::string& name : GetParam().expected)
        if (name.find(':') != std::string::npos && !names_may_hold(':'))
            GTEST_SKIP() << "file names here cannot hold ':'";
    temp_folder out;
    generate_files(GetParam().files, out.str(), GetParam().pattern, 0, 0, "txt");
    EXPECT_EQ(out.names(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(patterns, naming, testing::ValuesIn(naming_cases), row_name<naming_case>);

class malformed : public testing::TestWithParam<malformed_case> {};

TEST_P(malformed, fails_at_the_first_file_and_writes_nothing) {
    const malformed_case& row = GetParam();
    temp_folder out;
    // Two files are needed here: for a single file {{i}} is a good pattern, giving {i}.txt, and it
    // is refused when more files would share that name.
    EXPECT_THROW_MSG(generate_files(2, out.str(), row.pattern, 0, 0, "txt"), generate_error,
                     "The file name pattern '" + row.pattern + "' " + row.error);
    EXPECT_TRUE(out.names().empty());
}

INSTANTIATE_TEST_SUITE_P(patterns, malformed, testing::ValuesIn(malformed_patterns),
                         row_name<malformed_case>);

class numbered : public testing::TestWithParam<numbered_case> {};

TEST_P(numbered, gives_the_number_its_form) {
    EXPECT_EQ(base_name(GetParam().pattern, GetParam().number), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(patterns, numbered, testing::ValuesIn(numbered_cases),
                         row_name<numbered_case>);

TEST(base_name, a_number_that_is_no_character_fails_naming_the_number_and_the_field) {
    // The edges of what is refused: -1 lies just below the range, 0xD800 and 0xDFFF (55296 and
    // 57343) are the first and last surrogates, and 0x110000 is 1114112, one past the last code
    // point. The pattern needs its plain {i}, because without one {i:>2c} would be literal text.
    for (std::int64_t number :
         {std::int64_t{-1}, std::int64_t{0xD800}, std::int64_t{0xDFFF}, std::int64_t{0x110000}})
        EXPECT_THROW_MSG(base_name("f{i}{i:>2c}", number), generate_error,
                         "The file name pattern 'f{i}{i:>2c}' cannot name file " +
                             std::to_string(number) +
                             ": the field '{i:>2c}' makes the number a character, and " +
                             std::to_string(number) +
                             " is the code of no character (those are 0 to 1114111, without "
                             "55296 to 57343).");
}

// Repeats the text whole, so a character of several bytes stays intact; zero times or fewer gives
// an empty string.
std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

TEST(base_name, a_long_pattern_is_shortened_in_the_middle_of_the_message) {
    // 1,506 characters of two bytes and one: the cut keeps whole characters.
    const std::string pattern = repeated("\u00e9", 1500) + "{i}{n}";
    // The first 500 characters and the last 499 stay, with the ellipsis between them as the
    // thousandth. Those last are 493 repeated ones and the six of {i}{n}, so the field at fault is
    // still in sight.
    EXPECT_THROW_MSG(base_name(pattern, 1), generate_error,
                     "The file name pattern '" + repeated("\u00e9", 500) + "\u2026" +
                         repeated("\u00e9", 493) + "{i}{n}' has the unknown field '{n}'" +
                         std::string(only_i));
    // 994 characters and the six of {i}{n} make 1,000, the longest pattern shown whole.
    const std::string at_the_limit = repeated("\u00e9", 994) + "{i}{n}";
    EXPECT_THROW_MSG(base_name(at_the_limit, 1), generate_error,
                     "The file name pattern '" + at_the_limit + "' has the unknown field '{n}'" +
                         std::string(only_i));
}

// Text that is no UTF-8 is counted by its bytes, each well-formed character as one, so any text
// over 1,000 of them is shortened, and no well-formed character is split.
TEST(shown_text, counts_bytes_that_are_no_utf8_as_characters_of_their_own) {
    // 0x80 is a continuation byte with no lead, 0xff occurs nowhere in UTF-8, and cut is a
    // character of three bytes without its last.
    const std::string stray = "\x80", high = "\xff", e = "\u00e9", cut = "\xe2\x82";
    EXPECT_EQ(shown_text(repeated(stray, 5000)),
              repeated(stray, 500) + "\u2026" + repeated(stray, 499));
    EXPECT_EQ(shown_text(repeated(stray, 1000)), repeated(stray, 1000));
    // 1,200 characters in 1,800 bytes: each two-byte character counts as one, so 500 of them stay
    // in front and 499 single bytes at the end.
    EXPECT_EQ(shown_text(repeated(e, 600) + repeated(high, 600)),
              repeated(e, 500) + "\u2026" + repeated(high, 499));
    // A character cut short is no character: each of its bytes counts alone.
    EXPECT_EQ(shown_text(repeated(cut, 600)),
              repeated(cut, 250) + "\u2026" + repeated("\x82", 1) + repeated(cut, 249));
    // Overlong forms and surrogates are no characters either.
    EXPECT_EQ(shown_text(repeated("\xc0\xaf", 501)).size(), 500 + 3 + 499u);
    EXPECT_EQ(shown_text(repeated("\xed\xa0\x80", 334)).size(), 500 + 3 + 499u);
    EXPECT_LE(std::string(shown_text(repeated(stray, 5000))).size(), 1500u);
}

TEST(base_name, a_number_used_as_width_is_bounded_too) {
    // The number is its own width here: 4096 is padded to 4,096 characters, the widest allowed.
    EXPECT_EQ(base_name("{i:{i}}", 4096).size(), 4096u);
    // 4097 is one past the bound. The second number fits in 32 bits, so the bound must refuse it
    // and not an overflow.
    for (std::int64_t number : {std::int64_t{4097}, std::int64_t{1'560'281'100}})
        EXPECT_THROW_MSG(base_name("{i:{i}}", number), generate_error,
                         std::string("The file name pattern '{i:{i}}' ") + too_wide);
}

TEST(base_name, a_nul_in_the_pattern_is_spelled_out_in_the_message) {
    // The count of 7 keeps what follows the NUL in the pattern; a string made from the literal
    // alone would be just {i}.
    EXPECT_THROW_MSG(base_name(std::string("{i}\0{n}", 7), 1), generate_error,
                     "The file name pattern '{i}\\0{n}' has the unknown field '{n}'" +
                         std::string(only_i));
    // Here the NUL is the field's name itself, so it must be spelled out twice, in the quoted
    // pattern and in the field.
    EXPECT_THROW_MSG(base_name(std::string("{i}{\0}", 6), 1), generate_error,
                     "The file name pattern '{i}{\\0}' has the unknown field '{\\0}'" +
                         std::string(only_i));
}

} // namespace

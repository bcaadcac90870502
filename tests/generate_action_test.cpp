/*
 * Runs generate_action on the texts of a filled-in form and checks the message it returns together
 * with the files it leaves behind. Most checks are rows of one table: a row's "<out>" is replaced
 * by a fresh temporary folder, the action runs once, and the kind, title, text and file names are
 * compared. The separate tests cover what a fixed row cannot state: a random extension, a batch
 * stopped by its progress callback, and a summary that holds a measured time.
 */
#include "generate_action.h"
#include "generator.h"
#include "platform.h"
#include "temp_folder.h"

#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// "<out>" in a folder or a message stands for the row's temporary folder.
struct action_case {
    // Becomes the end of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    // In the order number of files, folder, name pattern, min size, max size, extension. Rows with
    // several bad fields fix which one is reported: numbers are read first, in form order, then
    // the empty folder, the inverted range and the negative count.
    form_texts form;
    message_kind kind;
    std::string text;
    // The names expected in the folder afterwards. Error rows leave it out, and so demand that
    // nothing was written.
    std::set<std::string> written = {};
};

constexpr auto error = message_kind::error;
constexpr auto information = message_kind::information;

// clang-format off
const action_case action_cases[] = {
    {"writes_the_batch", {"3", "<out>", "log-{i}", "0", "0", "txt"},
     information, "3 files generated in <out>", {"log-1.txt", "log-2.txt", "log-3.txt"}},
    {"blanks_around_numbers", {" 2\t", "<out>", "", " +0 ", "0\n", "mp3"},
     information, "2 files generated in <out>", {"1.mp3", "2.mp3"}},
    {"hint_is_no_pattern", {"2", "<out>", std::string(placeholder_text), "0", "0", "pdf"},
     information, "2 files generated in <out>", {"1.pdf", "2.pdf"}},
    {"plus_sign_and_leading_zeros", {"+02", "<out>", "", "0", "0", "zip"},
     information, "2 files generated in <out>", {"1.zip", "2.zip"}},
    {"count_zero", {"0", "<out>", "", "1", "1", "txt"},
     information, "0 files generated in <out>"},

    {"count_not_a_number_before_empty_folder", {"abc", "", "", "1", "10", "Random"},
     error, "Number of files: 'abc' is not a whole number."},
    {"count_empty", {"", "<out>", "", "1", "10", "Random"},
     error, "Number of files: '' is not a whole number."},
    {"count_fraction", {"2.5", "<out>", "", "1", "10", "Random"},
     error, "Number of files: '2.5' is not a whole number."},
    {"count_trailing_text", {"5 files", "<out>", "", "1", "10", "Random"},
     error, "Number of files: '5 files' is not a whole number."},
    {"count_hex", {"0x10", "<out>", "", "1", "10", "Random"},
     error, "Number of files: '0x10' is not a whole number."},
    {"count_two_signs", {"+-3", "<out>", "", "1", "10", "Random"},
     error, "Number of files: '+-3' is not a whole number."},
    {"count_sign_alone", {"-", "<out>", "", "1", "10", "Random"},
     error, "Number of files: '-' is not a whole number."},
    {"count_beyond_64_bits", {"9223372036854775808", "<out>", "", "1", "10", "Random"},
     error, "Number of files: '9223372036854775808' is too large."},
    {"count_digits_beyond_64_bits_then_text", {"99999999999999999999x", "<out>", "", "1", "10", "Random"},
     error, "Number of files: '99999999999999999999x' is not a whole number."},
    {"count_with_a_nul", {std::string("4\0", 2), "<out>", "", "1", "10", "Random"},
     error, "Number of files: '4\\0' is not a whole number."},
    {"count_before_min", {"x", "<out>", "", "y", "z", "Random"},
     error, "Number of files: 'x' is not a whole number."},
    {"min_before_max", {"1", "<out>", "", "y", "z", "Random"},
     error, "Min size (MB): 'y' is not a whole number."},
    {"max_before_empty_folder", {"1", "", "", "1", "z", "Random"},
     error, "Max size (MB): 'z' is not a whole number."},
    {"max_beyond_64_bits", {"1", "<out>", "", "1", "-99999999999999999999", "Random"},
     error, "Max size (MB): '-99999999999999999999' is too large."},

    {"empty_folder", {"20", "", "", "1", "10", "Random"},
     error, "Please select a folder."},
    {"empty_folder_before_inverted_range", {"20", "", "", "5", "3", "Random"},
     error, "Please select a folder."},
    {"inverted_range", {"20", "<out>", "", "5", "3", "Random"},
     error, "Min size cannot be greater than max size."},
    {"inverted_range_before_negative_count", {"-1", "<out>", "", "5", "3", "Random"},
     error, "Min size cannot be greater than max size."},
    {"negative_count", {"-4", "<out>", "", "1", "1", "txt"},
     error, "Number of files cannot be negative."},

    {"missing_folder", {"2", "<out>/missing", "", "0", "0", "txt"},
     error, "Cannot create '<out>/missing/1.txt': the folder '<out>/missing' does not exist"},
    {"bad_pattern", {"2", "<out>", "{i}-{n}", "0", "0", "txt"},
     error, "The file name pattern '{i}-{n}' has the unknown field '{n}'; only {i}, the file's number, may be used."},
    {"every_file_the_same_name", {"20", "<out>", "{{i}}", "0", "0", "txt"},
     error, "The file name pattern '{{i}}' gives every file the same name '{i}'; write {i} where the number goes."},
    {"max_size_beyond_64_bits_of_bytes", {"3", "<out>", "", "1", "9223372036854775807", "txt"},
     error, "The max size of 9223372036854775807 MB is too large; the largest is 8796093022207 MB."},
};
// clang-format on

void PrintTo(const action_case& row, std::ostream* os) {
    *os << row.name;
}

class generate_action_form : public testing::TestWithParam<action_case> {};

TEST_P(generate_action_form, gives_one_message_and_writes_only_on_success) {
    const action_case& row = GetParam();
    temp_folder out;
    // The row is shared and constant, so the folder is filled in on a copy. A row with an empty
    // folder has no "<out>" and keeps it empty.
    form_texts form = row.form;
    form.folder = filled_in(form.folder, out.str());

    const message shown = generate_action(form);

    EXPECT_EQ(shown.kind, row.kind);
    // Two titles are enough here because no row cancels; a cancelled batch is also of the
    // information kind but has a title of its own.
    EXPECT_EQ(shown.title, row.kind == error ? "Error" : "Success");
    EXPECT_EQ(shown.text, filled_in(row.text, out.str()));
    // Checked for errors too: a message about a bad field must not come after some files were
    // already made.
    EXPECT_EQ(out.names(), row.written);
}

INSTANTIATE_TEST_SUITE_P(forms, generate_action_form, testing::ValuesIn(action_cases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(generate_action, random_draws_an_extension_per_file_and_sizes_are_exact) {
    temp_folder out;
    // Min and max are both 1, so the size is fixed and only the extension is left to chance.
    const message shown = generate_action({"40", out.str(), "", "1", "1", "Random"});
    ASSERT_EQ(shown.text, "40 files generated in " + out.str());
    std::set<std::string> exts;
    for (const auto& name : out.names()) {
        // Drops the leading dot, so ".pdf" is compared as "pdf". A name without any extension
        // would make substr throw and fail the test.
        exts.insert(std::filesystem::path(name).extension().string().substr(1));
        EXPECT_EQ(std::filesystem::file_size(out.path / name), 1'048'576u) << name;
    }
    // Forty even draws that all gave the same extension would be next to impossible, so a single
    // one means the draw is made once per batch and not per file.
    EXPECT_GT(exts.size(), 1u);
    for (const auto& ext : exts)
        EXPECT_NE(std::find(extentions.begin(), extentions.end(), ext), extentions.end()) << ext;
}

TEST(generate_action, cancel_counts_the_complete_files) {
    temp_folder out;
    // The callback agrees while no file is complete and refuses once files_done is 1, so the batch
    // ends with one file of the four.
    const message shown = generate_action({"4", out.str(), "", "0", "0", "txt"},
                                          [](const batch_progress& p) { return p.files_done < 1; });
    EXPECT_EQ(shown.kind, message_kind::information);
    EXPECT_EQ(shown.title, "Cancelled");
    EXPECT_EQ(shown.text, "1 of 4 files generated in " + out.str());
    // Nothing of a second file may remain, or the count in the message would not match the folder.
    EXPECT_EQ(out.names(), std::set<std::string>{"1.txt"});
    // The time taken differs from run to run, so only the text before and after it is compared.
    // The files are empty, hence 0 MB.
    EXPECT_TRUE(shown.summary.starts_with("0 MB written in ")) << shown.summary;
    // With a single complete file the summary has one "File:" line in place of the first and last
    // names.
    EXPECT_TRUE(shown.summary.ends_with(" s.\nFile: 1.txt")) << shown.summary;
}

// Below its text, the closing box sums the batch up, and its names show at once what the pattern
// made: one without a plain {i} is taken literally.
TEST(generate_action, the_closing_box_sums_the_batch_up_with_its_first_and_last_names) {
    temp_folder out;
    // "{i!r}" is not a plain {i}, so the pattern stays as it is and the number is put after it:
    // "report-{i!r}1.txt". Three files of 2 MB each give the 6 MB below.
    const message shown = generate_action({"3", out.str(), "report-{i!r}", "2", "2", "txt"});
    EXPECT_EQ(shown.text, "3 files generated in " + out.str());
    const std::string& sum = shown.summary;
    EXPECT_TRUE(sum.starts_with("6 MB written in ")) << sum;
    // The time and the rate are measured, so only their units and punctuation can be checked.
    EXPECT_NE(sum.find(" s, "), std::string::npos) << sum;
    EXPECT_NE(sum.find(" MB/s.\n"), std::string::npos) << sum;
    EXPECT_TRUE(sum.ends_with("\nFirst file: report-{i!r}1.txt\nLast file: report-{i!r}3.txt"))
        << sum;
    // A batch of no files succeeds but has no names or rate to show, so its summary is empty.
    EXPECT_EQ(generate_action({"0", out.str(), "", "1", "1", "txt"}).summary, "");
    // So is the summary of a form that was refused, here for its empty folder.
    EXPECT_EQ(generate_action({"3", "", "", "1", "1", "txt"}).summary, "");
}

} // namespace

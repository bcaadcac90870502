// The press's verdict, which the line under the form shows, against what a real press then does
// in a folder set up alike: the line never promises a batch that Generate refuses at once, and
// where it says a batch stops, the batch stops there.
#include "generate_action.h"
#include "number_text.h"
#include "platform.h"
#include "press_verdict.h"
#include "preview.h"
#include "temp_folder.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class runs_on { every_system, posix, windows };

// "<out>" stands for the row's folder, "<exists>", "<no-folder>" and "<too-long>" for the
// system's words for a name that is taken, a path through a file, and a name too long, and a
// number in angle brackets for its digits grouped as the user's locale groups them.
struct verdict_case {
    const char* name;
    form_texts form;
    // Made in the folder first: "name" a file, "name/" a folder, "name@" a link to nowhere.
    std::vector<std::string> present;
    std::string line;
    runs_on where = runs_on::every_system;
    // A batch the test cannot afford to write, whose line alone is checked.
    bool pressed = true;
};

const std::string a250(250, 'a');
const std::string a300(300, 'a');

// clang-format off
const verdict_case verdict_cases[] = {
    {"first_and_last_names", {"3", "<out>", "report-{i}", "0", "0", "txt"}, {},
     "<out>/report-1.txt \u2026 report-3.txt"},
    {"one_file", {"1", "<out>", "", "0", "0", "zip"}, {}, "<out>/1.zip"},
    {"drawn_extension", {"2", "<out>", "f", "0", "0", "Random"}, {},
     "<out>/f1.<drawn> \u2026 f2.<drawn>"},
    {"no_file", {"0", "<out>", "", "1", "1", "txt"}, {}, "No file would be made."},
    {"no_file_into_a_missing_folder", {"0", "<out>/missing", "", "1", "1", "txt"}, {},
     "No file would be made."},
    {"number_error", {"x", "<out>", "", "1", "1", "zip"}, {},
     "Number of files: 'x' is not a whole number."},
    {"no_folder", {"3", "", "", "1", "1", "txt"}, {}, "Please select a folder."},
    {"inverted_range", {"3", "<out>", "", "5", "3", "txt"}, {},
     "Min size cannot be greater than max size."},
    {"negative_count", {"-2", "<out>", "", "1", "1", "txt"}, {},
     "Number of files cannot be negative."},
    {"pattern_error", {"2", "<out>", "{i}-{n}", "0", "0", "zip"}, {},
     "The file name pattern '{i}-{n}' has the unknown field '{n}'; only {i}, the file's number, "
     "may be used."},
    {"every_name_the_same", {"2", "<out>", "{{i}}", "0", "0", "zip"}, {},
     "The file name pattern '{{i}}' gives every file the same name '{i}'; write {i} where the "
     "number goes."},
    {"max_size_too_large", {"2", "<out>", "", "1", "9223372036854775807", "txt"}, {},
     "The max size of 9223372036854775807 MB is too large; the largest is 8796093022207 MB."},
    {"pattern_taken_as_it_stands", {"2", "<out>", "clip-{i!r}", "0", "0", "zip"}, {},
     "<out>/clip-{i!r}1.zip \u2026 clip-{i!r}2.zip\n'clip-{i!r}' has no plain {i}, so it is "
     "taken as it stands, with the number after it."},
    {"format_that_windows_refuses", {"2", "<out>", "clip-{i:03}", "0", "0", "zip"}, {},
     "Cannot create '<out>/clip-{i:03}1.zip': Windows allows no ':' in a file name",
     runs_on::windows},
    {"missing_folder", {"2", "<out>/missing", "", "0", "0", "txt"}, {},
     "Cannot create '<out>/missing/1.txt': the folder '<out>/missing' does not exist"},
    {"missing_folder_with_a_drawn_extension", {"2", "<out>/missing", "", "0", "0", "Random"}, {},
     "Cannot create '<out>/missing/1.zip': the folder '<out>/missing' does not exist"},
    {"tilde_is_not_the_home_folder", {"2", "~/quelbrant-nowhere", "", "0", "0", "txt"}, {},
     "Cannot create '~/quelbrant-nowhere/1.txt': the folder '~/quelbrant-nowhere' does not exist "
     "(a '~' is not read as the home folder here: give the folder's whole path)"},
    {"folder_is_a_file", {"2", "<out>/plain", "", "0", "0", "txt"}, {"plain"},
     "Cannot create '<out>/plain/1.txt': <no-folder>"},
    {"sub_folder_missing", {"2", "<out>", "sub/{i}", "0", "0", "txt"}, {},
     "Cannot create '<out>/sub/1.txt': the folder '<out>/sub' does not exist"},
    {"sub_folder_there", {"2", "<out>", "sub/{i}", "0", "0", "txt"}, {"sub/"},
     "<out>/sub/1.txt \u2026 sub/2.txt"},
    {"third_of_the_folders_missing", {"4", "<out>", "{i}/f", "0", "0", "txt"}, {"1/", "2/"},
     "<out>/1/f.txt \u2026 4/f.txt\nThe batch would stop at file 3: Cannot create '<out>/3/f.txt': "
     "the folder '<out>/3' does not exist"},
    {"name_too_long", {"2", "<out>", a300 + "{i}", "0", "0", "txt"}, {},
     "Cannot create '<out>/" + a300 + "1.txt': <too-long>"},
    {"tenth_name_too_long", {"12", "<out>", a250 + "{i}", "0", "0", "txt"}, {},
     "<out>/" + a250 + "1.txt \u2026 " + a250 + "12.txt\nThe batch would stop at file 10: Cannot "
     "create '<out>/" + a250 + "10.txt': <too-long>"},
    {"nul_in_the_pattern", {"2", "<out>", std::string("a\0{i}", 5), "0", "0", "txt"}, {},
     "Cannot create '<out>/a\\01.txt': the path contains a NUL character"},
    {"first_name_taken", {"3", "<out>", "", "0", "0", "txt"}, {"1.txt"},
     "Cannot create '<out>/1.txt': <exists>"},
    {"fourth_name_taken", {"20", "<out>", "", "0", "0", "txt"}, {"4.txt"},
     "<out>/1.txt \u2026 20.txt\n'<out>/4.txt' already exists: the batch would stop there, after "
     "3 files."},
    {"taken_by_a_folder", {"3", "<out>", "", "0", "0", "pdf"}, {"2.pdf/"},
     "<out>/1.pdf \u2026 3.pdf\n'<out>/2.pdf' already exists: the batch would stop there, after "
     "1 file."},
    {"taken_in_a_sub_folder", {"6", "<out>", "sub/{i}", "0", "0", "txt"}, {"sub/", "sub/5.txt"},
     "<out>/sub/1.txt \u2026 sub/6.txt\n'<out>/sub/5.txt' already exists: the batch would stop "
     "there, after 4 files."},
    {"first_drawn_name_taken", {"3", "<out>", "", "0", "0", "Random"}, {"1.mp3"},
     "<out>/1.<drawn> \u2026 3.<drawn>\n'<out>/1.mp3' already exists: the batch would stop at "
     "once, should it draw that extension."},
    {"drawn_name_taken", {"3", "<out>", "", "0", "0", "Random"}, {"2.txt"},
     "<out>/1.<drawn> \u2026 3.<drawn>\n'<out>/2.txt' already exists: the batch would stop there, "
     "after 1 file, should it draw that extension."},
    {"taken_by_a_link_to_nowhere", {"3", "<out>", "", "0", "0", "txt"}, {"3.txt@"},
     "<out>/1.txt \u2026 3.txt\n'<out>/3.txt' already exists: the batch would stop there, after "
     "2 files.", runs_on::posix},
    {"windows_stream", {"2", "<out>", "a:b{i}", "0", "0", "txt"}, {},
     "Cannot create '<out>/a:b1.txt': Windows allows no ':' in a file name", runs_on::windows},
    {"windows_device_below_a_folder", {"2", "<out>", "x{i}\\CON", "0", "0", "txt"}, {"x1/"},
     "Cannot create '<out>/x1\\CON.txt': 'CON' is the name of a device on Windows, not of a file",
     runs_on::windows},
    {"windows_names_taken_in_any_case", {"6", "<out>", "file-{i}", "0", "0", "txt"},
     {"FILE-4.TXT"},
     "<out>/file-1.txt \u2026 file-6.txt\n'<out>/file-4.txt' already exists: the batch would stop "
     "there, after 3 files.", runs_on::windows},
    {"more_names_than_a_line_looks_at", {"100001", "<out>", "", "0", "0", "txt"}, {},
     "<out>/1.txt \u2026 100001.txt\nLooked for names already taken among the first <100000> of "
     "the <100001> files.", runs_on::every_system, false},
};
// clang-format on

void PrintTo(const verdict_case& row, std::ostream* os) {
    *os << row.name;
}

bool runs_here(runs_on where) {
    return where == runs_on::every_system ||
           (where == runs_on::windows) == backslash_leads_into_a_folder();
}

std::string filled(std::string text, const std::string& out) {
    const std::string too_long = backslash_leads_into_a_folder()
                                     ? "Windows allows no file name longer than 255 characters"
                                     : os_reason(ENAMETOOLONG, 0);
    for (const auto& [mark, value] :
         {std::pair<std::string, std::string>{"<no-folder>", os_reason(ENOTDIR, 267)},
          {"<too-long>", too_long},
          {"<100000>", grouped(100'000)},
          {"<100001>", grouped(100'001)}})
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, mark.size(), value);
    return filled_in(text, out);
}

void make_present(const fs::path& folder, const std::vector<std::string>& present) {
    for (const std::string& entry : present) {
        const fs::path at = folder / utf8_path(entry.substr(0, entry.size() - 1));
        if (entry.ends_with('/'))
            fs::create_directories(at);
        else if (entry.ends_with('@'))
            fs::create_symlink(folder / "nowhere", at);
        else
            std::ofstream(folder / utf8_path(entry)) << "keep me";
    }
}

// The row's form in a fresh folder set up as the row says.
struct set_up {
    explicit set_up(const verdict_case& row) : form(row.form) {
        make_present(out.path, row.present);
        form.folder = filled_in(form.folder, out.str());
    }
    temp_folder out;
    form_texts form;
};

// Every name the batch may give file `number`.
std::vector<std::string> names_of(const press_verdict& said, std::int64_t number) {
    if (said.selected_ext)
        return {said.name_of(number)};
    std::vector<std::string> all;
    for (const auto ext : extentions)
        all.push_back(said.name_of(number, ext));
    return all;
}

// The entries a press made of the folder that was set up.
std::set<std::string> made(const temp_folder& out, const verdict_case& row) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(out.path)) {
        // With '/' between the names, as the batch writes them.
        std::string name = utf8_of(fs::relative(entry.path(), out.path));
        std::replace(name.begin(), name.end(), '\\', '/');
        if (!entry.is_directory() &&
            std::find(row.present.begin(), row.present.end(), name) == row.present.end() &&
            std::find(row.present.begin(), row.present.end(), name + "@") == row.present.end())
            names.insert(name);
    }
    return names;
}

// What a press ended in agrees with the verdict: its refusal word for word with nothing made, or
// the stop it named with the files before it made, or else the whole batch.
void expect_the_press_agrees(const press_verdict& said, const message& shown,
                             const std::set<std::string>& written) {
    if (said.refusal) {
        EXPECT_EQ(shown.text, said.refusal->text);
        EXPECT_EQ(shown.ended, said.refusal->ended);
        EXPECT_TRUE(written.empty());
        return;
    }
    std::int64_t made_files = said.count;
    if (said.stop && (said.stop->certain || shown.kind == message_kind::error)) {
        EXPECT_EQ(shown.text, said.stop->text);
        EXPECT_EQ(shown.ended, outcome::failed);
        made_files = said.stop->number - 1;
    } else {
        EXPECT_EQ(shown.title, "Success") << shown.text;
    }
    EXPECT_EQ(static_cast<std::int64_t>(written.size()), made_files);
    for (std::int64_t number = 1; number <= made_files; ++number) {
        const auto names = names_of(said, number);
        EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                                [&](const std::string& name) { return written.contains(name); }))
            << "file " << number;
    }
}

class verdict : public testing::TestWithParam<verdict_case> {};

TEST_P(verdict, is_what_the_press_then_does) {
    const verdict_case& row = GetParam();
    if (!runs_here(row.where))
        GTEST_SKIP() << "not on this system";
    const set_up looked(row);
    const press_verdict said = verdict_of(looked.form, line_limits());
    EXPECT_EQ(preview_of(said).text(), filled(row.line, looked.out.str()));
    EXPECT_TRUE(made(looked.out, row).empty()) << "a look makes nothing";
    if (!row.pressed)
        return;
    // The same verdict, of a second folder set up alike, whose path the texts then name.
    const set_up pressed(row);
    const press_verdict here = verdict_of(pressed.form, line_limits());
    const message shown = generate_action(pressed.form);
    expect_the_press_agrees(here, shown, made(pressed.out, row));
}

INSTANTIATE_TEST_SUITE_P(forms, verdict, testing::ValuesIn(verdict_cases),
                         [](const auto& row) { return std::string(row.param.name); });

// A thousand files of up to a terabyte each: more than any disk here holds, with few enough names
// to look up that the look is quick under the sanitizers too.
TEST(verdict, says_when_the_batch_cannot_fit) {
    temp_folder out;
    const std::string says =
        preview_of(verdict_of({"1000", out.str(), "", "1000", "1000000", "bin"})).text();
    EXPECT_NE(says.find("\nThe batch may take up to "), std::string::npos) << says;
    EXPECT_NE(says.find(" MB free."), std::string::npos) << says;
    EXPECT_NE(preview_of(verdict_of({"1000", out.str(), "", "1000", "1000000", "bin"}))
                  .warnings()
                  .find("The batch may take up to "),
              std::string::npos);
}

// With a command line's first number and sizes in bytes, the names are those the batch makes
// from that number, and a name taken among them stops it as far along.
TEST(verdict, counts_from_the_first_number_a_command_line_gives) {
    temp_folder out;
    std::ofstream(out.path / "7.bin") << "taken";
    batch_extras extras;
    extras.sizes_with_units = true;
    extras.start = 5;
    const press_verdict said =
        verdict_of({"4", out.str(), "", "4K", "4K", "bin"}, line_limits(), {}, extras);
    EXPECT_FALSE(said.refusal);
    EXPECT_EQ(said.start, 5);
    EXPECT_EQ(preview_of(said).text(),
              out.str() + "/5.bin \u2026 8.bin\n'" + out.str() +
                  "/7.bin' already exists: the batch would stop there, after 2 files.");
    std::ofstream(out.path / "5.bin") << "taken";
    const press_verdict refused =
        verdict_of({"4", out.str(), "", "4K", "4K", "bin"}, line_limits(), {}, extras);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->text, filled_in("Cannot create '<out>/5.bin': <exists>", out.str()));
}

// A name taken at the first file is refused before anything is written with the facts the
// batch's own failure there gives a program: nothing left, and a name taken as the reason.
TEST(verdict, a_first_name_taken_is_told_as_the_batch_tells_it) {
    temp_folder out;
    std::ofstream(out.path / "1.bin") << "taken";
    const press_verdict said = verdict_of({"3", out.str(), "", "1", "1", "bin"});
    ASSERT_TRUE(said.refusal && said.refusal->left);
    try {
        generate_files(3, out.str(), "", 1, 1, "bin");
        FAIL() << "the batch wrote into a taken name";
    } catch (const generate_error& e) {
        ASSERT_TRUE(e.left());
        EXPECT_EQ(said.refusal->text, e.what());
        EXPECT_EQ(said.refusal->left->why, e.left()->why);
        EXPECT_EQ(said.refusal->left->files, e.left()->files);
        EXPECT_EQ(said.refusal->left->bytes, e.left()->bytes);
        EXPECT_EQ(said.refusal->left->stopped.has_value(), e.left()->stopped.has_value());
    }
}

// A look that is no longer wanted ends early, and says it did not finish.
TEST(verdict, a_look_no_longer_wanted_ends_early) {
    temp_folder out;
    verdict_limits limits;
    int asked = 0;
    limits.go_on = [&] {
        return ++asked < 3;
    };
    const press_verdict said = verdict_of({"1000000", out.str(), "", "0", "0", "txt"}, limits);
    EXPECT_FALSE(said.complete);
    EXPECT_LT(said.looked, 1'000'000);
}

} // namespace

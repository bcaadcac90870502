// A dry run and the batch it stands for, on forms that stop a batch at its first file, at a later
// one, or not at all: the dry run ends as the run then does, in the same words, names in order
// the files the run makes, and writes nothing.
#include "cli_run.h"
#include "temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct form_case {
    const char* name;
    // Prepares the folder the test owns; returns the options and operands of both runs.
    std::vector<std::string> (*prepare)(const fs::path& out);
};

std::vector<std::string> batch(const std::string& folder, const std::string& pattern = "",
                               const std::string& count = "4") {
    std::vector<std::string> arguments = {"-s", "1K", "-e", "txt"};
    if (!pattern.empty())
        arguments.insert(arguments.end(), {"-p", pattern});
    arguments.insert(arguments.end(), {"--", count, folder});
    return arguments;
}

// The paths a dry run printed, one a line, after each size.
std::vector<std::string> paths_of(const std::string& out) {
    std::vector<std::string> paths;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        paths.push_back(line.substr(line.find('\t') + 1));
    return paths;
}

const form_case form_cases[] = {
    {"every_file_made",
     [](const fs::path& out) {
         return batch(out.string(), "f-{i}");
     }},
    {"missing_folder",
     [](const fs::path& out) {
         return batch((out / "missing").string());
     }},
    {"file_as_folder",
     [](const fs::path& out) {
         std::ofstream(out / "plain") << "keep me";
         return batch((out / "plain").string());
     }},
    {"tilde_for_home",
     [](const fs::path& out) {
         return batch("~/" + out.filename().string());
     }},
    {"missing_sub_folder",
     [](const fs::path& out) {
         return batch(out.string(), "sub/{i}");
     }},
    {"sub_folder_is_a_file",
     [](const fs::path& out) {
         std::ofstream(out / "sub") << "keep me";
         return batch(out.string(), "sub/{i}");
     }},
    {"name_too_long",
     [](const fs::path& out) {
         return batch(out.string(), std::string(300, 'n') + "{i}");
     }},
    {"name_too_long_at_a_late_number",
     [](const fs::path& out) {
         return batch(out.string(), std::string(250, 'n') + "{i}", "12");
     }},
    {"first_name_taken",
     [](const fs::path& out) {
         std::ofstream(out / "1.txt") << "theirs";
         return batch(out.string());
     }},
    {"name_taken_at_a_late_number",
     [](const fs::path& out) {
         std::ofstream(out / "x-3.txt") << "theirs";
         return batch(out.string(), "x-{i}");
     }},
    {"drawn_name_taken_at_a_late_number",
     [](const fs::path& out) {
         // The seed draws each file's extension: the third file's name is taken, and the second's
         // under an extension the draw does not give it.
         const std::vector<std::string> arguments = {"--seed", "5",  "-s", "1K",        "-p",
                                                     "x-{i}",  "--", "4",  out.string()};
         std::vector<std::string> dry = arguments;
         dry.insert(dry.begin(), "--dry-run");
         const std::vector<std::string> planned = paths_of(run_cli(dry).out);
         std::ofstream(planned.at(2)) << "theirs";
         const fs::path second = planned.at(1);
         const char* other = second.extension() == ".txt" ? ".zip" : ".txt";
         std::ofstream(fs::path(second).replace_extension(other)) << "theirs";
         return arguments;
     }},
    {"pattern_refused",
     [](const fs::path& out) {
         return batch(out.string(), "{j}");
     }},
    {"count_refused",
     [](const fs::path& out) {
         return batch(out.string(), "", "-1");
     }},
};

void PrintTo(const form_case& row, std::ostream* os) {
    *os << row.name;
}

// Every entry below the folder, with its size.
std::set<std::pair<std::string, std::uintmax_t>> entries(const fs::path& folder) {
    std::set<std::pair<std::string, std::uintmax_t>> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        found.emplace(entry.path().string(), entry.is_regular_file() ? entry.file_size() : 0);
    return found;
}

class dry_and_real : public testing::TestWithParam<form_case> {};

TEST_P(dry_and_real, end_alike_and_name_the_same_files) {
    temp_folder out;
    std::vector<std::string> arguments = GetParam().prepare(out.path);
    const auto before = entries(out.path);
    arguments.insert(arguments.begin(), "--dry-run");
    const result dry = run_cli(arguments);
    EXPECT_EQ(entries(out.path), before) << "a dry run writes nothing";
    arguments.front() = "--quiet";
    const result ran = run_cli(arguments);

    const std::vector<std::string> planned = paths_of(dry.out);
    const auto after = entries(out.path);
    std::size_t made = 0;
    while (made < planned.size() && after.contains({planned[made], 1024}) &&
           !before.contains({planned[made], 1024}))
        ++made;
    std::set<std::pair<std::string, std::uintmax_t>> expected = before;
    for (std::size_t i = 0; i < made; ++i)
        expected.emplace(planned[i], 1024);
    EXPECT_EQ(after, expected) << "the run made the first names the dry run printed";

    if (ran.status == 0) {
        EXPECT_EQ(dry.status, 0) << dry.err;
        EXPECT_EQ(dry.err, "");
        EXPECT_EQ(made, planned.size());
    } else if (made == 0) {
        EXPECT_EQ(dry.status, ran.status);
        EXPECT_EQ(dry.err, ran.err);
    } else {
        EXPECT_EQ(dry.status, 0) << "the batch would begin";
        const std::string lead = "quelbrant-cli: ";
        ASSERT_TRUE(ran.err.starts_with(lead)) << ran.err;
        EXPECT_EQ(dry.err, lead + "a batch would stop: " + ran.err.substr(lead.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(forms, dry_and_real, testing::ValuesIn(form_cases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace

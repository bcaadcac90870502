// What script writers reach for, through the built program: a dry run that names exactly what a
// run then makes, sizes in any unit, a seed that replays a batch, the first number, the list of
// what was made, and progress as JSON.
#include "cli_run.h"
#include "temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each file's path and its size, as the folder holds them.
std::map<std::string, std::uintmax_t> sizes_in(const temp_folder& out) {
    std::map<std::string, std::uintmax_t> sizes;
    // The keys are spelled as the folder's own string, a slash and the name, the form the dry run
    // prints, so the two maps can be compared directly.
    for (const auto& entry : fs::directory_iterator(out.path))
        sizes[out.str() + "/" + entry.path().filename().string()] = entry.file_size();
    return sizes;
}

// `end` closes a line rather than separating two: "a\nb\n" gives two entries with no empty one
// after them, and an empty text gives none.
std::vector<std::string> lines_of(const std::string& text, char end = '\n') {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line, end);)
        lines.push_back(line);
    return lines;
}

std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// With a seed or one extension the names are decided; the sizes with a seed or one size.
TEST(cli_dry_run, prints_exactly_the_names_and_sizes_a_run_then_makes_and_writes_nothing) {
    // The first batch leaves names and sizes to the seed; the second fixes them with one size and
    // one extension, and its numbers, 98 to 102, cross from two digits to three.
    const std::vector<std::vector<std::string>> batches = {
        {"--seed", "77", "--min", "1K", "--max", "9K", "40"},
        {"-s", "3K", "-e", "bin", "--start", "98", "-p", "f-{i:04}x{i}", "5"},
    };
    for (const auto& options : batches) {
        temp_folder out;
        std::vector<std::string> dry = options;
        dry.insert(dry.begin(), "--dry-run");
        dry.push_back(out.str());
        // The dry run goes first, into the folder the real run will use, so the check that it is
        // still empty shows nothing was written.
        const result planned = run_cli(dry);
        ASSERT_EQ(planned.status, 0) << planned.err;
        EXPECT_TRUE(out.names().empty());
        std::vector<std::string> run = options;
        run.insert(run.begin(), "-q");
        run.push_back(out.str());
        ASSERT_EQ(run_cli(run).status, 0);
        std::map<std::string, std::uintmax_t> listed;
        // A line is the size, a tab and the path. The cut is at the first tab, so a later one
        // inside a path would stay part of the path.
        for (const std::string& line : lines_of(planned.out))
            listed[line.substr(line.find('\t') + 1)] = std::stoull(line.substr(0, line.find('\t')));
        EXPECT_EQ(listed, sizes_in(out)) << planned.out;
    }
}

TEST(cli_dry_run, ends_as_the_press_would_before_its_first_file) {
    temp_folder out;
    // Contradictory options end with status 2, while a folder that does not exist, below, ends
    // with 1.
    const result refused = run_cli({"-n", "--min", "3K", "--max", "1K", "2", out.str()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "quelbrant-cli: --min (3072 bytes) cannot be greater than --max (1024 "
                           "bytes).\n");
    const result missing = run_cli({"-n", "-e", "txt", "2", out.str() + "/missing"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("does not exist"), std::string::npos) << missing.err;
    // A name already taken does not fail a dry run: the status stays 0 and standard error tells
    // where a batch would stop.
    std::ofstream(out.path / "2.txt") << "theirs";
    const result taken = run_cli({"-n", "-e", "txt", "3", out.str()});
    EXPECT_EQ(taken.status, 0);
    EXPECT_NE(taken.err.find("a batch would stop: Cannot create '" + out.str() + "/2.txt'"),
              std::string::npos)
        << taken.err;
    const auto json =
        nlohmann::json::parse(run_cli({"-n", "--json", "-s", "1", "2", out.str()}).out);
    EXPECT_EQ(json["outcome"], "dry_run");
    EXPECT_EQ(json["seed"], nullptr);
    // A size without a unit counts megabytes, so "1" is 1048576 bytes.
    EXPECT_EQ(json["sizes"], (std::vector<int>{1048576, 1048576}));
    EXPECT_EQ(json["names"].size(), 2u);
    // Checked last, so it covers each dry run above: the folder still holds just the file the test
    // put there.
    EXPECT_EQ(out.names(), std::set<std::string>{"2.txt"});
}

TEST(cli_sizes, in_units_make_files_of_exactly_those_bytes) {
    temp_folder out;
    ASSERT_EQ(run_cli({"-q", "-s", "4K", "-e", "bin", "10000", out.str()}).status, 0);
    const auto made = sizes_in(out);
    EXPECT_EQ(made.size(), 10000u);
    // ASSERT stops at the first wrong size, where EXPECT could print 10000 failures.
    for (const auto& [path, size] : made)
        ASSERT_EQ(size, 4096u) << path;

    temp_folder drawn;
    ASSERT_EQ(run_cli({"-q", "--min", "1K", "--max", "3K", "-e", "bin", "60", drawn.str()}).status,
              0);
    std::set<std::uintmax_t> sizes;
    for (const auto& [path, size] : sizes_in(drawn))
        sizes.insert(size);
    // Sizes are drawn in whole steps of 1K, so 1K to 3K has three outcomes. If they are equally
    // likely, the chance that 60 files miss one of them is below one in ten billion.
    EXPECT_EQ(sizes, (std::set<std::uintmax_t>{1024, 2048, 3072}));
}

TEST(cli_seed, replays_a_batch_byte_for_byte_and_another_seed_differs) {
    temp_folder first, again, other;
    const auto make = [](const temp_folder& out, const std::string& seed) {
        return run_cli({"--json", "--seed", seed, "--min", "0", "--max", "5K", "30", out.str()});
    };
    // This seed is 2^64 - 1, the largest an unsigned 64-bit number holds; the JSON must give it
    // back without rounding or a sign.
    const auto told = nlohmann::json::parse(make(first, "18446744073709551615").out);
    EXPECT_EQ(told["seed"], 18446744073709551615ull);
    make(again, "18446744073709551615");
    make(other, "1");
    // Without this count, the loop below would pass on two empty folders.
    EXPECT_EQ(sizes_in(first).size(), 30u);
    EXPECT_EQ(first.names(), again.names());
    for (const auto& name : first.names())
        EXPECT_EQ(bytes_of(first.path / name), bytes_of(again.path / name)) << name;
    EXPECT_NE(first.names(), other.names());

    // A batch without a seed tells the one it drew, which makes it again.
    temp_folder drawn, replayed;
    const auto outcome = nlohmann::json::parse(
        run_cli({"--json", "--max", "1", "--min", "0", "9", drawn.str()}).out);
    // Has to hold before the get below, which throws on a null seed.
    ASSERT_TRUE(outcome["seed"].is_number_unsigned()) << outcome.dump();
    run_cli({"-q", "--seed", std::to_string(outcome["seed"].get<std::uint64_t>()), "--max", "1",
             "--min", "0", "9", replayed.str()});
    EXPECT_EQ(sizes_in(drawn).size(), 9u);
    // file_size throws when the replayed folder lacks the name, so this compares names as well as
    // sizes.
    for (const auto& name : drawn.names())
        EXPECT_EQ(fs::file_size(drawn.path / name), fs::file_size(replayed.path / name)) << name;
}

TEST(cli_seed, refuses_what_is_no_seed_and_names_the_option) {
    // The second value is 2^64, one more than the largest seed accepted above.
    for (const char* seed : {"-1", "18446744073709551616", "x", ""}) {
        const result refused = run_cli({"--seed", seed, "1", "d"});
        EXPECT_EQ(refused.status, 2) << seed;
        EXPECT_NE(refused.err.find("option '--seed'"), std::string::npos) << refused.err;
    }
}

// The list names every file left, in the order made, for xargs -0 and for a failed batch too.
TEST(cli_list, names_every_file_left_in_the_order_made) {
    temp_folder out;
    // Starting at 9 tells the order made from the alphabetical one, which would put 10.txt and
    // 11.txt before 9.txt.
    const result listed =
        run_cli({"--list0", "--start", "9", "-s", "1K", "-e", "txt", "3", out.str()});
    ASSERT_EQ(listed.status, 0);
    EXPECT_EQ(lines_of(listed.out, '\0'),
              (std::vector<std::string>{out.str() + "/9.txt", out.str() + "/10.txt",
                                        out.str() + "/11.txt"}));
    // run_cli appends the program and its arguments after the script, so bash sees the program as
    // $0 and the arguments as "$@". stat prints a line only for a path that exists, so six lines
    // mean that six listed paths were found.
    const result through_xargs = run_cli({"--list0", "--seed", "3", "--min", "1B", "--max", "3K",
                                          "6", out.str() + "/../" + out.path.filename().string()},
                                         {{"bash", "-c", "\"$0\" \"$@\" | xargs -0 stat -c %n"}});
    EXPECT_EQ(lines_of(through_xargs.out).size(), 6u) << through_xargs.err << through_xargs.out;

    // The batch of five meets this file at its third name and stops; the list must hold the two
    // files it made and not the one it found.
    std::ofstream(out.path / "3.bin") << "theirs";
    const auto failed = nlohmann::json::parse(
        run_cli({"--json", "--list", "-s", "2K", "-e", "bin", "5", out.str()}).out);
    EXPECT_EQ(failed["outcome"], "failed");
    EXPECT_EQ(failed["files_made"],
              (std::vector<std::string>{out.str() + "/1.bin", out.str() + "/2.bin"}));
}

TEST(cli_progress, as_json_is_one_object_a_line_and_a_last_one_when_done) {
    temp_folder out;
    const result shown = run_cli({"--progress=json", "-s", "64", "-e", "bin", "3", out.str()});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const auto lines = lines_of(shown.err);
    ASSERT_FALSE(lines.empty());
    // Every line has to parse by itself, as a script reading standard error line by line would do
    // it.
    for (const std::string& line : lines)
        EXPECT_NO_THROW(nlohmann::json::parse(line)) << line;
    const auto last = nlohmann::json::parse(lines.back());
    EXPECT_EQ(last["done"], true);
    EXPECT_EQ(last["files_done"], 3);
    // 3 files of 64 megabytes are 201326592 bytes, which still fits an int.
    EXPECT_EQ(last["bytes_done"], 3 * 64 * 1048576);
    EXPECT_EQ(last["bytes_total"], 3 * 64 * 1048576);
    EXPECT_EQ(run_cli({"--progress=xml", "1", out.str()}).status, 2);
}

} // namespace

namespace {

// What gzip -1 leaves of a file, in bytes.
std::uintmax_t gzipped_size(const fs::path& file) {
    // The program does not run here: bash takes "-" as $0 and the file as $1, and the program's
    // path, appended by run_cli, becomes a $2 the script ignores.
    const result packed =
        run_cli({}, {{"bash", "-c", "gzip -1 -c \"$1\" | wc -c", "-", file.string()}});
    return std::stoull(packed.out);
}

TEST(cli_content, random_is_incompressible_shares_no_block_and_comes_again_from_its_seed) {
    temp_folder out, again;
    const std::vector<std::string> batch = {"-q", "--content", "random", "--seed", "31",  "--min",
                                            "4K", "--max",     "300K",   "-e",     "bin", "40"};
    auto first = batch, second = batch;
    first.push_back(out.str());
    second.push_back(again.str());
    ASSERT_EQ(run_cli(first).status, 0);
    ASSERT_EQ(run_cli(second).status, 0);
    // Holds the distinct blocks of all files together, while `count` counts every block put in; a
    // repeat within a file or between two leaves the set smaller than the count.
    std::set<std::string> blocks;
    std::size_t count = 0;
    for (const auto& name : out.names()) {
        const std::string bytes = bytes_of(out.path / name);
        EXPECT_EQ(bytes, bytes_of(again.path / name)) << name;
        // At least 99% must remain: a file of 4096 bytes may shrink to 4056 but not to 4055.
        EXPECT_GE(static_cast<double>(gzipped_size(out.path / name)), 0.99 * bytes.size()) << name;
        // Takes whole blocks only: 10000 bytes give those at 0 and 4096, and the last 1808 bytes
        // are left out.
        for (std::size_t at = 0; at + 4096 <= bytes.size(); at += 4096, ++count)
            blocks.insert(bytes.substr(at, 4096));
    }
    EXPECT_EQ(out.names().size(), 40u);
    EXPECT_EQ(blocks.size(), count);

    temp_folder zeros;
    // 5K is 5120 bytes, one whole block of 4096 and a part of another, so the zeros are checked
    // past a block's end.
    ASSERT_EQ(run_cli({"-q", "--content", "zeros", "-s", "5K", "3", zeros.str()}).status, 0);
    for (const auto& name : zeros.names())
        EXPECT_EQ(bytes_of(zeros.path / name), std::string(5120, '\0')) << name;
    EXPECT_EQ(run_cli({"--content", "ones", "1", zeros.str()}).status, 2);
}

} // namespace

// quelbrant-cli at the end of a pipeline: closed descriptors, outputs that fail or go away, names
// that are not UTF-8, and what a failure leaves, told as facts a script reads, also with few
// descriptors and beside other instances in the same folder.
#include "cli_run.h"
#include "own_disk.h"
#include "temp_folder.h"

#include <csignal>
#include <cstdlib>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t megabyte = 1'048'576;

// A small tmpfs of the test's own; needs root.
struct small_tmpfs {
    temp_folder root;
    bool mounted =
        ::geteuid() == 0 &&
        std::system(("mount -t tmpfs -o size=160m quelbrant-test " + root.str()).c_str()) == 0;
    ~small_tmpfs() {
        if (mounted)
            std::system(("umount " + root.str()).c_str());
    }
};

void expect_whole_zero_files(const fs::path& folder, std::size_t count, std::uintmax_t size) {
    std::size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".bin")
            continue;
        ++seen;
        EXPECT_EQ(fs::file_size(entry), size) << entry.path();
        EXPECT_TRUE(is_dense_zeros(entry)) << entry.path();
    }
    EXPECT_EQ(seen, count);
}

// Closed standard descriptors would be taken by the folders and the first data file, and the
// progress written into it.
TEST(cli_pipeline, closed_standard_descriptors_never_reach_a_data_file) {
    small_tmpfs tmpfs;
    if (!tmpfs.mounted)
        GTEST_SKIP() << "needs root, to mount a tmpfs";
    const result ran = run_cli({"--progress", "-s", "50", "-e", "bin", "3", tmpfs.root.str()},
                               {.close_standard = true});
    EXPECT_EQ(ran.status, 1) << "the outcome could not be told: standard output was closed";
    expect_whole_zero_files(tmpfs.root.path, 3, 50 * megabyte);

    power_cut_disk disk;
    if (!disk.mounted)
        GTEST_SKIP() << "needs root and /dev/fuse";
    const std::string folder = utf8_of(disk.mount_point);
    run_cli({"--progress", "-s", "2", "-e", "bin", "3", folder}, {.close_standard = true});
    expect_whole_zero_files(disk.mount_point, 3, 2 * megabyte);
}

struct failed_output_case {
    const char* name;
    std::vector<std::string> arguments;
    start_as how;
    std::string told;
};

const failed_output_case failed_outputs[] = {
    {"json_to_a_full_device",
     {"--json", "-s0", "1", "<out>"},
     {.out_file = "/dev/full"},
     "quelbrant-cli: write error: No space left on device\n"},
    {"success_to_a_full_device",
     {"-s0", "1", "<out>"},
     {.out_file = "/dev/full"},
     "quelbrant-cli: write error: No space left on device\n"},
    {"help_to_a_full_device",
     {"--help"},
     {.out_file = "/dev/full"},
     "quelbrant-cli: write error: No space left on device\n"},
};

class failed_output : public testing::TestWithParam<failed_output_case> {};

TEST_P(failed_output, makes_the_status_1_and_says_so) {
    temp_folder out;
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments)
        if (argument == "<out>")
            argument = out.str();
    const result ran = run_cli(arguments, GetParam().how);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, GetParam().told);
}

INSTANTIATE_TEST_SUITE_P(cases, failed_output, testing::ValuesIn(failed_outputs),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(cli_pipeline, a_closed_standard_output_fails_the_version) {
    spawned cli({"--version"}, {.close_standard = true});
    EXPECT_EQ(cli.finish(), 1);
}

// The quota recipe: the outcome's own file on the disk the batch fills.
TEST(cli_pipeline, an_outcome_that_does_not_fit_is_told_on_standard_error) {
    temp_folder out;
    if (::geteuid() != 0 ||
        std::system(("mount -t tmpfs -o size=8m quelbrant-test " + out.str()).c_str()) != 0)
        GTEST_SKIP() << "needs root, to mount a small tmpfs";
    const std::string kept = out.str() + "/outcome.json";
    const result ran =
        run_cli({"--json", "-s", "1", "-e", "bin", "100", out.str()}, {.out_file = kept});
    const auto left = fs::file_size(kept);
    std::system(("umount " + out.str()).c_str());
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(left, 0u);
    EXPECT_NE(ran.err.find("quelbrant-cli: write error: No space left on device"),
              std::string::npos)
        << ran.err;
}

// A reader that goes away stops the batch as Cancel does: the complete files are made safe, the
// partial one is removed, and the program ends by SIGPIPE.
TEST(cli_pipeline, a_pipe_that_closes_stops_the_batch_cleanly) {
    power_cut_disk disk({"--slow-after=4", "--slow-rate=4096"});
    if (!disk.mounted)
        GTEST_SKIP() << "needs root and /dev/fuse";
    const std::string folder = utf8_of(disk.mount_point);
    spawned cli({"--progress", "-s", "1", "-e", "bin", "40", folder});
    char first = 0;
    ASSERT_EQ(::read(cli.err, &first, 1), 1);
    ::close(cli.err);
    cli.err = -1;
    EXPECT_EQ(cli.finish(), 128 + SIGPIPE);
    EXPECT_TRUE(cli.signalled);
    const std::size_t left = std::distance(fs::directory_iterator(disk.mount_point), {});
    EXPECT_LT(left, 40u);
    expect_whole_zero_files(disk.mount_point, left, megabyte);
    disk.tell("cut");
    expect_whole_zero_files(disk.mount_point, left, megabyte);
}

std::string decoded(const std::string& base64) {
    static const std::string digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t group = 0;
    int bits = 0;
    for (const char c : base64) {
        if (c == '=')
            break;
        group = group << 6 | static_cast<std::uint32_t>(digits.find(c));
        if ((bits += 6) >= 8)
            out += static_cast<char>(group >> (bits -= 8) & 0xff);
    }
    return out;
}

bool tool_reads(const std::string& command, const std::string& json) {
    temp_folder scratch;
    std::ofstream(scratch.path / "in.json") << json;
    return std::system((command + " <" + scratch.str() + "/in.json >/dev/null 2>&1").c_str()) == 0;
}

// Names that are not UTF-8: the JSON stays UTF-8 for every parser, and the exact bytes come back.
TEST(cli_pipeline, json_is_utf8_and_gives_back_names_that_are_not) {
    temp_folder root;
    const std::string folder = root.str() + "/raw\xff";
    fs::create_directory(folder);
    const result ran = run_cli({"--json", "-p", "a\xc3{i}", "-e", "\xc0\xaf", "-s0", "2", folder});
    ASSERT_EQ(ran.status, 0) << ran.err;
    const auto parsed = nlohmann::json::parse(ran.out);
    EXPECT_EQ(parsed["folder"], root.str() + "/raw\ufffd");
    EXPECT_EQ(decoded(parsed["folder_bytes"]), folder);
    EXPECT_EQ(decoded(parsed["last_bytes"]), "a\xc3"
                                             "2.\xc0\xaf");
    EXPECT_TRUE(fs::exists(folder + "/" + decoded(parsed["first_bytes"])));
    EXPECT_TRUE(tool_reads("python3 -c 'import json, sys; json.load(sys.stdin)'", ran.out));
    EXPECT_TRUE(tool_reads("jq -e .first_bytes", ran.out)) << "jq reads it";
}

nlohmann::json failed_on(const power_cut_disk& disk, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"--json"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.push_back(utf8_of(disk.mount_point));
    const result ran = run_cli(all);
    EXPECT_EQ(ran.status, 1) << ran.out << ran.err;
    return nlohmann::json::parse(ran.out);
}

// A flush that fails once later files were written removes them: the counts are of what is left.
TEST(cli_pipeline, counts_are_of_the_files_left_after_a_late_failure) {
    power_cut_disk disk({"--fail-fsync=3.bin"});
    if (!disk.mounted)
        GTEST_SKIP() << "needs root and /dev/fuse";
    const auto told = failed_on(disk, {"-s", "1", "-e", "bin", "6"});
    const std::string folder = utf8_of(disk.mount_point);
    EXPECT_EQ(told["reason"], "device");
    EXPECT_EQ(told["files"], 3);
    EXPECT_EQ(told["bytes"], 3 * megabyte);
    EXPECT_EQ(told["last"], "3.bin");
    EXPECT_EQ(told["left_behind"]["path"], folder + "/3.bin");
    EXPECT_EQ(told["left_behind"]["bytes"], megabyte);
    // The device failed before the folder was flushed, so none of the three is known to be safe.
    EXPECT_EQ(told["not_safe"],
              nlohmann::json::array({folder + "/1.bin", folder + "/2.bin", folder + "/3.bin"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(disk.mount_point), {}), 3);
}

// A folder whose flush fails may lose the entries of every file in it: each is named, and a power
// cut takes exactly those, whether the folder is the batch's own or one its pattern leads into.
TEST(cli_pipeline, a_folder_whose_flush_fails_has_each_of_its_files_named) {
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "the batch's own folder" : "a folder of the pattern");
        power_cut_disk disk({"--fail-fsync=sub"});
        if (!disk.mounted)
            GTEST_SKIP() << "needs root and /dev/fuse";
        fs::create_directory(disk.mount_point / "sub");
        disk.tell("settle");
        const std::string folder = utf8_of(own ? disk.mount_point / "sub" : disk.mount_point);
        const result ran =
            run_cli({"--json", "-p", own ? "{i}" : "sub/{i}", "-s", "1", "-e", "bin", "3", folder});
        EXPECT_EQ(ran.status, 1) << ran.out << ran.err;
        const auto told = nlohmann::json::parse(ran.out);
        EXPECT_EQ(told["reason"], "device");
        const std::string sub = utf8_of(disk.mount_point / "sub");
        EXPECT_EQ(told["not_safe"],
                  nlohmann::json::array({sub + "/1.bin", sub + "/2.bin", sub + "/3.bin"}));
        disk.tell("cut");
        EXPECT_TRUE(fs::is_empty(disk.mount_point / "sub"));
    }
}

// A write the device refuses leaves its file as far as it got, named with how far, and not safe.
TEST(cli_pipeline, the_file_a_failing_write_leaves_is_named_with_how_far_it_got) {
    power_cut_disk disk({"--capacity=5", "--full-errno=5"});
    if (!disk.mounted)
        GTEST_SKIP() << "needs root and /dev/fuse";
    const auto told = failed_on(disk, {"-s", "2", "-e", "bin", "4"});
    const std::string stopped = utf8_of(disk.mount_point / "3.bin");
    EXPECT_EQ(told["reason"], "device");
    EXPECT_EQ(told["left_behind"]["path"], stopped);
    EXPECT_EQ(told["left_behind"]["size"], 2 * megabyte);
    EXPECT_EQ(told["left_behind"]["bytes"], fs::file_size(stopped));
    EXPECT_EQ(told["bytes"], 4 * megabyte + fs::file_size(stopped));
    EXPECT_EQ(told["files"], 2);
    const auto& not_safe = told["not_safe"];
    EXPECT_NE(std::find(not_safe.begin(), not_safe.end(), stopped), not_safe.end()) << not_safe;

    power_cut_disk full({"--capacity=5"});
    const auto no_room = failed_on(full, {"-s", "2", "-e", "bin", "4"});
    EXPECT_EQ(no_room["reason"], "no_room");
    EXPECT_TRUE(no_room["not_safe"].empty()) << "a full disk's file is flushed as far as it got";
}

// The files one instance's outcome says it left: the first `files` names of its batch, all
// complete, and the one a failure left behind.
std::set<std::string> claimed(const nlohmann::json& told, const std::string& pattern) {
    std::set<std::string> names;
    for (int i = 1; i <= told["files"].get<int>(); ++i)
        names.insert(fmt::format("{}{}.bin", pattern, i));
    if (!told["left_behind"].is_null())
        names.insert(fs::path(told["left_behind"]["path"].get<std::string>()).filename());
    return names;
}

// What the folder holds is what the outcome says: every complete file whole and zero, the one a
// failure left behind as far as the outcome says, named among those not safe, and the bytes of
// them all.
void expect_told_truly(const nlohmann::json& told, const fs::path& folder,
                       const std::set<std::string>& names, std::uintmax_t size) {
    std::uintmax_t bytes = 0;
    for (const std::string& name : names) {
        const fs::path file = folder / name;
        ASSERT_TRUE(fs::exists(file)) << name;
        bytes += fs::file_size(file);
        EXPECT_TRUE(is_dense_zeros(file)) << name;
        if (told["left_behind"].is_null() || told["left_behind"]["path"] != utf8_of(file)) {
            EXPECT_EQ(fs::file_size(file), size) << name;
            continue;
        }
        EXPECT_EQ(told["left_behind"]["bytes"], fs::file_size(file)) << name;
        const auto& not_safe = told["not_safe"];
        EXPECT_NE(std::find(not_safe.begin(), not_safe.end(), utf8_of(file)), not_safe.end())
            << not_safe;
    }
    EXPECT_EQ(told["bytes"], bytes) << told;
}

// Out of descriptors at whichever step the limit reaches, the batch fails there, and says what
// it left: the file it stopped in, under its own name, with how far it got, and the bytes of it.
// Where the test's runner leaves descriptors open, the lowest limits leave the loader none, and
// the program does not start.
TEST(cli_pipeline, with_few_descriptors_the_outcome_is_what_the_folder_holds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own: short of them, its "
                    "checks of memory fail and report errors that are not the program's";
#endif
    bool stopped_in_a_file = false, succeeded = false;
    for (int limit = 4; limit <= 32 && !succeeded; ++limit) {
        SCOPED_TRACE(fmt::format("ulimit -n {}", limit));
        temp_folder out;
        const result ran = run_cli({"--json", "-s", "1", "-e", "bin", "3", out.str()},
                                   {.before = {"prlimit", fmt::format("--nofile={}", limit)}});
        if (ran.status == 127 && ran.out.empty())
            continue;
        const auto told = nlohmann::json::parse(ran.out);
        EXPECT_EQ(ran.status, told["outcome"] == "success" ? 0 : 1) << ran.out << ran.err;
        const std::set<std::string> names = claimed(told, "");
        EXPECT_EQ(out.names(), names);
        expect_told_truly(told, out.path, names, megabyte);
        stopped_in_a_file = stopped_in_a_file || !told["left_behind"].is_null();
        succeeded = told["outcome"] == "success";
    }
    EXPECT_TRUE(stopped_in_a_file) << "no limit ran out in the middle of a file";
    EXPECT_TRUE(succeeded);
}

// Eight instances at once into one folder, their names meeting at different numbers ("a" makes
// a11 as its eleventh file, "a1" as its first): each name is made by one of them, and each says
// exactly which files it made, the others stopping at the first name already taken.
TEST(cli_pipeline, eight_instances_in_one_folder_each_tell_what_they_made) {
    temp_folder out;
    const std::vector<std::string> patterns{"a", "a1", "a2", "a11", "a12", "a21", "a3", "a13"};
    std::vector<std::unique_ptr<spawned>> running;
    for (const std::string& pattern : patterns)
        running.push_back(std::make_unique<spawned>(std::vector<std::string>{
            "--json", "-p", pattern, "-s", "1", "-e", "bin", "30", out.str()}));
    std::set<std::string> made;
    for (std::size_t k = 0; k < patterns.size(); ++k) {
        SCOPED_TRACE(patterns[k]);
        const int status = running[k]->finish();
        const auto told = nlohmann::json::parse(running[k]->out_text);
        if (told["outcome"] == "success") {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(told["files"], 30);
        } else {
            EXPECT_EQ(status, 1) << running[k]->err_text;
            EXPECT_EQ(told["reason"], "exists") << told;
            EXPECT_TRUE(told["left_behind"].is_null()) << told;
        }
        const std::set<std::string> names = claimed(told, patterns[k]);
        expect_told_truly(told, out.path, names, megabyte);
        for (const std::string& name : names)
            EXPECT_TRUE(made.insert(name).second) << name << " is claimed twice";
    }
    EXPECT_EQ(out.names(), made);
}

} // namespace

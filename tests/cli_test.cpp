// quelbrant-cli as a script runs it: the built program spawned with arguments, its standard output,
// standard error and exit status read back.
#include "cli_run.h"
#include "temp_folder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test starts the built program as a separate process on a fresh temporary folder, then
// compares its exit status, its two output streams and the files it left. Most go through run_cli,
// which hands all three back after the run; the signal test keeps a spawned process to act on
// midway, and the progress test forks onto a pseudo-terminal. Across the tests status 0 means
// done, 1 a batch that failed, 2 arguments refused before any file, and 128 plus the signal number
// a stopped batch. Cases that need root or strace skip themselves where those are lacking.
constexpr std::uintmax_t megabyte = 1'048'576;

// Whether strace -y saw the call succeed on the path.
bool flushed(const std::string& calls, const std::string& call, const std::string& path) {
    // With -f and -o, strace puts the process number and a space before each call, so the leading
    // space matches a whole call name. The angle brackets enclose the full path that -y prints, so
    // a flush of a folder is never mistaken for one of a file inside it. Only a result of 0
    // counts.
    std::istringstream lines(calls);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" " + call + "(") != std::string::npos &&
            line.find("<" + path + ">) = 0") != std::string::npos)
            return true;
    return false;
}

TEST(cli, writes_the_batch_and_says_so_on_standard_output) {
    temp_folder out;
    const result ran = run_cli({"3", out.str(), "-p", "log-{i}", "-s", "1", "-e", "txt"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    // The time taken differs from run to run, so the text is checked up to it and again after it:
    // 3 files of 1 MB give "3 MB written in ".
    EXPECT_TRUE(ran.out.starts_with("3 files generated in " + out.str() + "\n3 MB written in "))
        << ran.out;
    EXPECT_TRUE(ran.out.ends_with("First file: log-1.txt\nLast file: log-3.txt\n")) << ran.out;
    EXPECT_EQ(out.names(), (std::set<std::string>{"log-1.txt", "log-2.txt", "log-3.txt"}));
    // The size is compared first, so only a file of the right length has its content examined.
    for (const auto& name : out.names())
        EXPECT_TRUE(fs::file_size(out.path / name) == megabyte && is_dense_zeros(out.path / name));

    temp_folder quiet;
    // No extension is given, so one is drawn for each file; the names can't be foretold and only
    // their number is checked.
    const result hushed = run_cli({"--quiet", "2", quiet.str(), "--size=0"});
    EXPECT_EQ(hushed.status, 0);
    EXPECT_EQ(hushed.out + hushed.err, "");
    EXPECT_EQ(quiet.names().size(), 2u);
}

// Each refusal before any file: the window's message after the program's name, status 2.
struct refusal_case {
    // Becomes part of the test's name in GoogleTest, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    std::vector<std::string> arguments; // "<out>" stands for the row's folder
    // Without the leading "quelbrant-cli: " and the final newline, which the test adds before it
    // compares the whole of standard error.
    std::string message;
};

// This string and the next must stay above the table: its rows copy them while they are built at
// start-up, and objects in one source file are initialised in the order they are written.
const std::string try_help = "\nTry 'quelbrant-cli --help' for more information.";
const std::string sizes = "give a whole number, with K, M, G or T (powers of 1024), KB, MB, GB or "
                          "TB (powers of 1000), or B for bytes.";

// Some rows depend on a default or on parsing order. "--max 0" alone clashes with the default
// minimum of 1 MB. "-3" is read as an option, so only after "--" does it reach the check for a
// negative count. 9000000000000 counts units of 1,048,576 bytes, about 9.44e18 bytes, which is
// more than a signed 64-bit number holds (about 9.22e18).
const refusal_case refusals[] = {
    {"empty_folder", {"3", ""}, "FOLDER is empty: name the folder to write into."},
    {"inverted_range",
     {"3", "<out>", "--min", "5", "--max", "3"},
     "--min (5 MB) cannot be greater than --max (3 MB)."},
    {"max_below_the_default_min",
     {"3", "<out>", "--max", "0"},
     "--min (1 MB) cannot be greater than --max (0 MB)."},
    {"size_too_large",
     {"3", "<out>", "-s", "9000000000000"},
     "--size: '9000000000000' is too large."},
    {"count_not_a_number", {"three", "<out>"}, "COUNT: 'three' is not a whole number."},
    {"size_not_a_number", {"3", "<out>", "-s", "2.5"}, "--size: '2.5' is not a size: " + sizes},
    {"max_not_a_number", {"3", "<out>", "--max=ten"}, "--max: 'ten' is not a size: " + sizes},
    {"negative_count", {"-3", "<out>"}, "unknown option '-3'" + try_help},
    {"negative_count_after_dashes", {"--", "-3", "<out>"}, "COUNT cannot be negative: -3."},
    {"bad_pattern",
     {"3", "<out>", "-p", "{i}-{n}"},
     "The file name pattern '{i}-{n}' has the unknown field '{n}'; only {i}, the file's number, "
     "may be used."},
    {"unknown_option", {"--colour", "3", "<out>"}, "unknown option '--colour'" + try_help},
    {"option_without_value",
     {"3", "<out>", "--pattern"},
     "option '--pattern' needs a value" + try_help},
    {"no_operand", {}, "COUNT and FOLDER are needed" + try_help},
    {"one_operand", {"3"}, "FOLDER is needed after COUNT" + try_help},
    {"ambiguous_abbreviation",
     {"--p", "3", "<out>"},
     "option '--p' is ambiguous: it may be --pattern, --parents, --progress" + try_help},
    {"flag_with_a_value",
     {"--quiet=yes", "3", "<out>"},
     "option '--quiet' takes no value" + try_help},
    {"abbreviated_flag_with_a_value",
     {"--qu=yes", "3", "<out>"},
     "option '--quiet' takes no value" + try_help},
    {"short_option_without_value", {"3", "<out>", "-qp"}, "option '-p' needs a value" + try_help},
    {"empty_extension",
     {"3", "<out>", "-e", ""},
     "option '--extension' needs an extension; leave it out to draw one per file" + try_help},
    {"two_dots",
     {"3", "<out>", "--ext=..bin"},
     "option '--extension': '..bin' would make names with two dots" + try_help},
    {"three_operands", {"3", "<out>", "more"}, "one operand too many: 'more'" + try_help},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// refusal_case. A failure then shows the row's name instead of a dump of the struct's bytes.
void PrintTo(const refusal_case& row, std::ostream* os) {
    *os << row.name;
}

class refused : public testing::TestWithParam<refusal_case> {};

TEST_P(refused, with_status_2_and_nothing_written) {
    temp_folder out;
    // A copy, because GetParam returns a const reference to the row and the placeholder can be
    // filled in only once this test's folder exists. Only an argument that is exactly "<out>" is
    // replaced.
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments)
        if (argument == "<out>")
            argument = out.str();
    const result ran = run_cli(arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.err, "quelbrant-cli: " + GetParam().message + "\n");
    EXPECT_EQ(ran.out, "");
    EXPECT_TRUE(out.names().empty());
}

// The last argument names each test after its row, as in
// cases/refused.with_status_2_and_nothing_written/empty_folder; without it they would be numbered,
// and adding a row in the middle would shift the numbers.
INSTANTIATE_TEST_SUITE_P(cases, refused, testing::ValuesIn(refusals),
                         [](const auto& row) { return std::string(row.param.name); });

// getopt_long's grammar: grouped short options, attached values, unique abbreviations, "--".
TEST(cli, reads_options_as_getopt_long_does) {
    temp_folder out;
    // In "-qPe" the first two letters are flags and "e" takes the next argument, while "-s0"
    // carries its value attached. The folder new/sub does not exist yet, so the run succeeds only
    // if it is created, and ".bin" must give 2.bin, not a name with two dots.
    const result grouped = run_cli({"-qPe", ".bin", "-s0", "2", out.str() + "/new/sub"});
    EXPECT_EQ(grouped.status, 0) << grouped.err;
    EXPECT_EQ(grouped.out + grouped.err, "");
    EXPECT_TRUE(fs::exists(out.path / "new/sub/2.bin"));
    // Each shortened name fits one option only, unlike "--p" in the table of refusals, which fits
    // three.
    const result abbreviated =
        run_cli({"--pat=a{i}", "--si=0", "--ext", "txt", "--qui", "1", out.str()});
    EXPECT_EQ(abbreviated.status, 0) << abbreviated.err;
    EXPECT_TRUE(fs::exists(out.path / "a1.txt"));
    // After "--" the argument "-folder" is an operand. Status 1 rather than 2 shows that it passed
    // the parser and failed only when the first file was to be created.
    const result dashed = run_cli({"-s", "0", "-e", "bin", "-q", "--", "1", "-folder"});
    EXPECT_EQ(dashed.status, 1) << "no folder '-folder' here: " << dashed.err;
    EXPECT_NE(dashed.err.find("'-folder/1.bin'"), std::string::npos) << dashed.err;
    EXPECT_EQ(run_cli({"-hV"}).out.substr(0, 6), "Usage:");
}

TEST(cli, a_pattern_taken_as_it_stands_is_named_unless_quiet) {
    temp_folder out;
    // Unlike {n}, which is refused, {i:04} is kept as literal text and the number is appended:
    // file 1 becomes upload-{i:04}1.bin. The batch still succeeds, and the notice goes to standard
    // error.
    const result told = run_cli({"-p", "upload-{i:04}", "-s", "0", "-e", "bin", "2", out.str()});
    EXPECT_EQ(told.status, 0);
    EXPECT_EQ(told.err, "quelbrant-cli: 'upload-{i:04}' has no plain {i}, so it is taken as it "
                        "stands: upload-{i:04}1.bin, upload-{i:04}2.bin, ...\n");
    temp_folder quiet;
    const result hushed = run_cli({"-q", "-p", "upload-{i:04}", "-s0", "2", quiet.str()});
    EXPECT_EQ(hushed.out + hushed.err, "");
}

TEST(cli, a_name_that_exists_stops_the_batch_with_status_1) {
    temp_folder out;
    std::ofstream(out.path / "3.bin") << "keep me";
    const result ran = run_cli({"5", out.str(), "-s", "1", "-e", "bin"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "quelbrant-cli: Cannot create '" + out.str() + "/3.bin': File exists\n");
    // Files 1 and 2 were made before the clash and stay; 4 and 5 were never begun.
    EXPECT_EQ(out.names(), (std::set<std::string>{"1.bin", "2.bin", "3.bin"}));
    // "keep me" is 7 bytes, so the existing file was neither truncated nor written over.
    EXPECT_EQ(fs::file_size(out.path / "3.bin"), 7u);
}

// Five files on a tmpfs too small for them: the file that did not fit is named, with how far it
// got in the unit its size reads best in.
TEST(cli, a_full_disk_names_the_file_that_did_not_fit) {
    // The expected amounts follow from the room left. In 8 MB, two files of 3 MB leave 2 MB for
    // the third. In 64 KiB, one of 40 KiB leaves 24 KiB. With 4 KiB pages, a file of 4100 bytes
    // takes two of the three pages in 12 KiB, so the second file gets one page, 4096 bytes.
    const struct {
        const char *room, *size, *said;
    } cases[] = {
        {"8m", "3",
         "/3.bin': No space left on device\n\nIt stays as far as it got, 2 MB of its "
         "3 MB; the 2 files before it are complete.\n"},
        {"64k", "40K",
         "/2.bin': No space left on device\n\nIt stays as far as it got, 24 KiB "
         "of its 40 KiB; the file before it is complete.\n"},
        {"12k", "4100B",
         "/2.bin': No space left on device\n\nIt stays as far as it got, 4096 "
         "bytes of its 4100 bytes; the file before it is complete.\n"},
    };
    for (const auto& c : cases) {
        temp_folder out;
        const std::string mount =
            "mount -t tmpfs -o size=" + std::string(c.room) + " quelbrant-test " + out.str();
        if (::geteuid() != 0 || std::system(mount.c_str()) != 0)
            GTEST_SKIP() << "needs root, to mount a small tmpfs";
        const result ran = run_cli({"5", out.str(), "-s", c.size, "-e", "bin"});
        // Unmounted before the folder object is destroyed at the end of the round. The files
        // vanish with the mount, so only the status and the message can be checked afterwards.
        std::system(("umount " + out.str()).c_str());
        EXPECT_EQ(ran.status, 1) << c.size;
        EXPECT_EQ(ran.err, "quelbrant-cli: Cannot write '" + out.str() + c.said) << c.size;
    }
}

TEST(cli, json_carries_the_same_facts) {
    temp_folder out;
    // The quotation mark in the pattern has to be escaped in the JSON, or the parse below throws.
    // Sizes are drawn between 1 and 2 MB, so the reported bytes are compared with the sum of the
    // files on disk, not with a constant.
    const result ran = run_cli({"--json", "4", out.str(), "-p", "a\"{i}", "--min=1", "--max=2"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    const auto parsed = nlohmann::json::parse(ran.out);
    EXPECT_EQ(parsed["outcome"], "success");
    EXPECT_EQ(parsed["message"], "4 files generated in " + out.str());
    EXPECT_EQ(parsed["files"], 4);
    std::uintmax_t bytes = 0;
    for (const auto& name : out.names())
        bytes += fs::file_size(out.path / name);
    EXPECT_EQ(parsed["bytes"].get<std::uintmax_t>(), bytes);
    EXPECT_GT(parsed["seconds"].get<double>(), 0);
    EXPECT_TRUE(parsed["first"].get<std::string>().starts_with("a\"1.")) << parsed["first"];
    EXPECT_TRUE(parsed["last"].get<std::string>().starts_with("a\"4.")) << parsed["last"];
    EXPECT_TRUE(parsed["not_safe"].empty());

    const result failed = run_cli({"--json", "2", out.str() + "/missing"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(nlohmann::json::parse(failed.out)["outcome"], "failed");
    EXPECT_EQ(nlohmann::json::parse(failed.out)["reason"], "other");

    // The fifth of six names is taken, so the report must count the four files before it: 4 MB in
    // all, the last one a"4.bin, and no partial file left behind.
    std::ofstream(out.path / "a\"5.bin") << "mine";
    const result exists = run_cli({"--json", "6", out.str(), "-p", "a\"{i}", "-s1", "-ebin"});
    const auto taken = nlohmann::json::parse(exists.out);
    EXPECT_EQ(exists.status, 1);
    EXPECT_EQ(taken["reason"], "exists");
    EXPECT_EQ(taken["files"], 4);
    EXPECT_EQ(taken["bytes"], 4 * megabyte);
    EXPECT_EQ(taken["last"], "a\"4.bin");
    EXPECT_TRUE(taken["left_behind"].is_null());

    // Even refused arguments are reported as JSON on standard output, here with --json ahead of
    // the bad option. The message lacks the hint to try --help that the plain text adds.
    const result usage = run_cli({"--json", "--colour", "3", out.str()});
    EXPECT_EQ(usage.status, 2);
    const auto refused = nlohmann::json::parse(usage.out);
    EXPECT_EQ(refused["outcome"], "refused");
    EXPECT_EQ(refused["reason"], "usage");
    EXPECT_EQ(refused["message"], "unknown option '--colour'");
}

// A signal in the middle of a batch stops it as Cancel does, once the complete files are safe:
// every file left is whole, and every one of them and its folder was flushed.
TEST(cli, a_signal_mid_batch_leaves_only_whole_flushed_files) {
    if (std::system("command -v strace >/dev/null") != 0)
        GTEST_SKIP() << "needs strace, to see the flushes";
    // The statuses are 128 plus the signal number: SIGINT is 2 and SIGTERM is 15.
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, {SIGTERM, 143}}) {
        temp_folder out;
        // Kept beside the folder, not in it, so that out.names() lists only files of the batch.
        const fs::path trace = out.path.parent_path() / (out.path.filename().string() + ".trace");
        // strace follows the program's threads with -f and shows the path behind each descriptor
        // with -y. Its output goes to a file through -o, so standard error still starts with the
        // program's own message.
        spawned cli({"200", out.str(), "-s", "2", "-e", "bin"},
                    {.before = {"strace", "-f", "-y", "-qq", "-e", "trace=fdatasync,fsync", "-o",
                                trace.string()}});
        // Four names of 200 put the signal well inside the batch, with files already complete and
        // many still to come.
        while (out.names().size() < 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // strace holds fatal signals back from itself; the program it runs is its child.
        ::kill(child_of(cli.pid), signal);
        EXPECT_EQ(cli.finish(), status) << cli.err_text;
        EXPECT_TRUE(cli.err_text.starts_with("quelbrant-cli: Cancelled: ")) << cli.err_text;
        // Read only after finish has returned, when strace too has ended and its file is complete.
        std::ifstream traced(trace);
        const std::string calls((std::istreambuf_iterator<char>(traced)), {});
        fs::remove(trace);
        for (const auto& name : out.names()) {
            EXPECT_EQ(fs::file_size(out.path / name), 2 * megabyte) << name;
            EXPECT_TRUE(flushed(calls, "fdatasync", out.str() + "/" + name))
                << name << ": " << calls;
        }
        // fdatasync makes a file's content durable; its name in the folder is durable only once
        // the folder itself is flushed.
        EXPECT_TRUE(flushed(calls, "fsync", out.str())) << "the folder: " << calls;
    }
}

// On a terminal, one line drawn over itself, and cleared at the end; in a log, only when asked,
// a line per update.
TEST(cli, shows_progress_where_a_person_watches) {
    temp_folder out;
    int terminal = -1;
    // The child gets the terminal as its standard input, output and error, so progress and final
    // message arrive in one stream, in the order they were written. If the exec fails, _exit
    // leaves without running the test program's cleanup in the child.
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execl(QUELBRANT_CLI, QUELBRANT_CLI, "30", out.str().c_str(), "-s", "4", nullptr);
        ::_exit(127);
    }
    std::string shown;
    char buffer[4096];
    // On Linux, reading the terminal's master side fails with EIO once the child has closed its
    // end, so a negative result is the normal end here.
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(n));
    ::close(terminal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << shown;
    const auto drawn = shown.find(" of 30 files, ");
    ASSERT_NE(drawn, std::string::npos) << shown;
    // The last return before the text must come directly after the last newline, or at the very
    // start if there is none: rfind then gives npos, and npos + 1 wraps round to 0.
    EXPECT_EQ(shown.rfind('\r', drawn), shown.rfind('\n', drawn) + 1) << "drawn over itself";
    EXPECT_NE(shown.find(" of 120 MB, ", drawn), std::string::npos) << shown;
    const auto cleared = shown.rfind("\r\x1b[K");
    ASSERT_NE(cleared, std::string::npos) << shown;
    // The clearing sequence is 4 characters long, a return and the three of "\x1b[K", so the
    // message must begin right behind it.
    EXPECT_TRUE(shown.substr(cleared + 4).starts_with("30 files generated in " + out.str()))
        << "the line is cleared before the message: " << shown;

    temp_folder logged;
    const result plain = run_cli({"3", logged.str(), "-s", "1"});
    EXPECT_EQ(plain.err, "") << "no progress where no one watches";
    temp_folder asked;
    // Ten files of 32 MB make 320 MB, as the check needs at least one update before the batch
    // ends. Each update in a log is a line of its own, hence no returns and a newline at the end.
    const result log = run_cli({"--progress", "10", asked.str(), "-s", "32"});
    EXPECT_NE(log.err.find(" of 10 files, "), std::string::npos) << log.err;
    EXPECT_EQ(log.err.find('\r'), std::string::npos);
    EXPECT_TRUE(log.err.ends_with("\n"));
}

} // namespace

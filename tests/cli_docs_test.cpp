// What the READMEs, the manual page, --help and the completion say of quelbrant-cli is what it
// does: every example makes the names it shows, and all of them know the same options.
#include "cli_run.h"
#include "temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty text.
std::string text_of(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The examples each source gives, one command a line.
std::vector<std::string> examples() {
    std::vector<std::string> found;
    std::istringstream readme(text_of(QUELBRANT_SOURCE "/README.md"));
    // Four spaces of indent mark a command here, and they are cut off so that the line compares
    // equal to a row of the table below.
    for (std::string line; std::getline(readme, line);)
        if (line.starts_with("    quelbrant-cli") || line.starts_with("    out=$(quelbrant-cli"))
            found.push_back(line.substr(4));
    std::istringstream windows(text_of(QUELBRANT_SOURCE "/data/README-windows.txt"));
    for (std::string line; std::getline(windows, line);)
        if (line.starts_with("    quelbrant-cli"))
            found.push_back(line.substr(4));
    std::istringstream manual(text_of(QUELBRANT_SOURCE "/data/quelbrant-cli.1"));
    bool in_examples = false;
    // Remembers the line before, because in the manual a command is the line that follows a .TP.
    for (std::string line, previous; std::getline(manual, line); previous = line) {
        in_examples = in_examples || line == ".SH EXAMPLES";
        // The manual writes a hyphen as "\-", so "\-\-json" has to become "--json" before it can
        // match the table.
        if (in_examples && previous == ".TP")
            found.push_back(std::regex_replace(line, std::regex(R"(\\-)"), "-"));
    }
    // Taken from the program itself, whose help indents its examples by two spaces.
    std::istringstream help(run_cli({"--help"}).out);
    for (std::string line; std::getline(help, line);)
        if (line.starts_with("  quelbrant-cli"))
            found.push_back(line.substr(2));
    return found;
}

// One documented command and what running it has to leave behind.
struct example {
    std::string command;
    std::vector<std::string> names; // made, below the fresh home
    bool fills_a_disk = false;
    // Run with its files shrunk to this size, where the example's would take too long.
    std::string shrunk_to = {};
};

// A command has to match its documentation to the letter, as the first test compares them as text.
// The names are a sample of what a command makes, often the first and the last; a row without
// names is checked by its exit status alone.
const example every_example[] = {
    {R"(quelbrant-cli -qP -p 'up-{i}' --min 1 --max 5 -e bin 100 "$RUNNER_TEMP/uploads")",
     {"uploads/up-1.bin", "uploads/up-57.bin", "uploads/up-100.bin"}},
    {R"(out=$(quelbrant-cli --json -P -s 100 -e bin 100000 ~/quota-test) || jq -r '.reason, .message' <<<"$out")",
     {"quota-test/1.bin", "quota-test/2.bin"},
     true},
    {"quelbrant-cli -s 1024 -e img 1 /media/stick", {"stick/1.img"}},
    {R"(quelbrant-cli -P -p "up-{i}" --min 1 --max 5 -e bin 100 C:\Temp\uploads)",
     {"C:/Temp/uploads/up-1.bin", "C:/Temp/uploads/up-100.bin"}},
    {"quelbrant-cli -qP -p 'up-{i}' --min 1 --max 5 -e bin 100 ~/ci/uploads",
     {"ci/uploads/up-1.bin", "ci/uploads/up-100.bin"}},
    {"quelbrant-cli --json -s 1024 -e img 1 /mnt/stick", {"stick/1.img"}},
    {"quelbrant-cli -P -p 'up-{i}' -s 2 -e bin 3 uploads",
     {"uploads/up-1.bin", "uploads/up-2.bin", "uploads/up-3.bin"}},
    {"quelbrant-cli --json -P -s 0 -e txt 2 -- -folder", {"-folder/1.txt", "-folder/2.txt"}},
    {"quelbrant-cli -qP -s 4K -e txt 10000 ~/sync-test",
     {"sync-test/1.txt", "sync-test/10000.txt"}},
    {"quelbrant-cli -n -P -s 100 -e bin 1000 ~/quota-test | tail -n 2", {}},
    {"quelbrant-cli -qP -s 1K --list0 -e bin 20 ~/made | xargs -0 stat -c '%s %n'",
     {"made/1.bin", "made/20.bin"}},
    {"quelbrant-cli -qP -s 4K --start 11 --list -e txt 2 small", {"small/11.txt", "small/12.txt"}},
    {"quelbrant-cli -qP --content random --seed 2026 -s 1G -e bin 20 ~/upload-test",
     {"upload-test/1.bin", "upload-test/20.bin"},
     false,
     "1K"},
};

// Fails both ways: on an example without a row here, and on a row that is no longer documented. An
// example given in several places counts once.
TEST(cli_docs, every_example_is_one_this_test_runs) {
    std::set<std::string> known;
    for (const example& row : every_example)
        known.insert(row.command);
    const auto found = examples();
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), known);
}

// Each example in a fresh home, its folders there, with the built program first on PATH.
TEST(cli_docs, every_example_makes_the_names_it_shows) {
    for (const example& row : every_example) {
        SCOPED_TRACE(row.command);
        temp_folder home;
        // Needs root to mount a small file system over the home, and the row is skipped where that
        // fails. Files of 100 MB soon fill its 300 MB, so only the first two names are expected.
        if (row.fills_a_disk &&
            (::geteuid() != 0 ||
             std::system(("mount -t tmpfs -o size=300m quelbrant-test " + home.str()).c_str())))
            continue;
        fs::create_directory(home.path / "stick");
        // The stick's mount point becomes a plain folder in the home, so no device is needed.
        std::string command = std::regex_replace(row.command, std::regex("/(media|mnt)/stick"),
                                                 home.str() + "/stick");
        // Changes only the size, "-s 1G" to "-s 1K"; the other options run as documented.
        if (!row.shrunk_to.empty())
            command = std::regex_replace(command, std::regex("-s \\w+"), "-s " + row.shrunk_to);
        // A Windows folder, as the shell here would name it.
        command =
            std::regex_replace(command, std::regex(R"(C:\\Temp\\uploads)"), "C:/Temp/uploads");
        // The home stands in for ~ and RUNNER_TEMP, so what the commands write stays inside it.
        // Bash is called by name because an example uses <<<. The command sits in single quotes,
        // so each quote of its own is written as '\'', which closes the string, adds a quote and
        // opens it again.
        const std::string shell =
            "cd '" + home.str() + "' && HOME='" + home.str() + "' RUNNER_TEMP='" + home.str() +
            "' PATH='" QUELBRANT_CLI_FOLDER ":'\"$PATH\" bash -c '" +
            std::regex_replace(command, std::regex("'"), "'\\''") + "' >/dev/null";
        const int status = std::system(shell.c_str());
        // The example that fills a disk ends with zero as well, since the jq after its || has the
        // last word.
        EXPECT_EQ(status, 0);
        for (const std::string& name : row.names)
            EXPECT_TRUE(fs::exists(home.path / name)) << name;
        if (row.fills_a_disk)
            std::system(("umount " + home.str()).c_str());
    }
}

// The long options of a text, as "--name" words.
std::set<std::string> long_options(const std::string& text, const std::string& pattern) {
    std::set<std::string> found;
    const std::regex option(pattern);
    // The first group of the pattern holds the name without its dashes. Hyphens escaped for the
    // manual are restored, so "dry\-run" is kept as "--dry-run".
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        found.insert("--" + std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-"));
    return found;
}

TEST(cli_docs, help_manual_and_completion_know_the_same_options) {
    // Takes an option only at the start of a help line, after a short form such as "-p, " or the
    // blanks in its place, so options named within a description do not count.
    const auto help = long_options(run_cli({"--help"}).out, R"(\n  (?:-\w, |    )--([\w-]+))");
    // Without this, a pattern that matches nothing would give empty sets that agree with each
    // other.
    EXPECT_GT(help.size(), 10u);
    const std::string manual = text_of(QUELBRANT_SOURCE "/data/quelbrant-cli.1");
    // Cut before the exit statuses, so that the later sections add no options.
    const std::string options = manual.substr(0, manual.find(".SH \"EXIT STATUS\""));
    EXPECT_EQ(long_options(options, R"(\n(?:\\fB\\-\w\\fR, )?\\fB\\-\\-([\w\\-]+)\\fR)"), help);
    const std::string completion = text_of(QUELBRANT_SOURCE "/data/quelbrant-cli.bash");
    // The completion holds its options in one quoted list. The text is cut to start at that list
    // and then to end at its closing quote, which leaves out the dashes in the rest of the script.
    const auto words = completion.substr(completion.find("compgen -W '--"));
    EXPECT_EQ(long_options(words.substr(0, words.find("' --")), R"(--([\w-]+))"), help);
}

// What the completion offers, through bash itself.
std::string completed(const std::string& words) {
    // Sets the variables bash would set when Tab is pressed, with the last word as the one to
    // complete, calls the function and prints its offers on one line. The words end up inside
    // single quotes, so they must not hold one themselves.
    const std::string script = "source " QUELBRANT_SOURCE "/data/quelbrant-cli.bash; COMP_WORDS=(" +
                               words +
                               "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                               "_quelbrant_cli; echo \"${COMPREPLY[*]}\"";
    // std::system() returns only a status, so the output goes through a file.
    temp_folder scratch;
    const std::string out = scratch.str() + "/out";
    std::system(("bash -c '" + script + "' >" + out).c_str());
    return text_of(out);
}

TEST(cli_docs, completion_offers_extensions_after_equals_and_no_options_after_dashes) {
    // Bash treats "=" as a word of its own when it splits a line for completion, hence the blanks
    // around it.
    EXPECT_EQ(completed("quelbrant-cli --extension = m"), "mp4 mp3\n");
    EXPECT_EQ(completed("quelbrant-cli -e p"), "py pdf png\n");
    EXPECT_EQ(completed("quelbrant-cli --pa"), "--pattern --parents\n");
    // After "--" come operands, so nothing is offered and only the line end of echo is left.
    EXPECT_EQ(completed("quelbrant-cli -- --pa"), "\n");
}

} // namespace

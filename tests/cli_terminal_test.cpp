// quelbrant-cli on a terminal: names that could move the cursor are quoted, every progress line
// fits the terminal's width as it is at that moment, and a terminal narrowed under the line keeps
// no row of it.
#include "temp_folder.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <pty.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

struct on_terminal {
    std::string shown;
    int status = -1;
};

// Runs the program on a pseudo-terminal of the given width, which after a while becomes the
// second width, as a window resized.
on_terminal run_on_terminal(const std::vector<std::string>& arguments, unsigned short columns,
                            const char* term = "xterm", unsigned short later = 0) {
    winsize size{24, columns, 0, 0};
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
    if (pid == 0) {
        ::setenv("TERM", term, 1);
        std::vector<const char*> argv{QUELBRANT_CLI};
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        ::execv(QUELBRANT_CLI, const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    on_terminal ran;
    char buffer[4096];
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) {
        ran.shown.append(buffer, static_cast<std::size_t>(n));
        if (later && ran.shown.find(" files, ") != std::string::npos) {
            size.ws_col = std::exchange(later, 0);
            ::ioctl(terminal, TIOCSWINSZ, &size);
            ran.shown += "<resized>";
        }
    }
    ::close(terminal);
    ::waitpid(pid, &ran.status, 0);
    return ran;
}

// Each progress line drawn after the mark, as the terminal shows it: the text between returns.
std::vector<std::string> lines_after(const std::string& shown, const std::string& mark = "") {
    std::vector<std::string> lines;
    std::string line;
    for (char c : shown.substr(mark.empty() ? 0 : shown.find(mark) + mark.size())) {
        if (c == '\r' || c == '\n') {
            lines.push_back(std::exchange(line, ""));
            continue;
        }
        line += c;
    }
    return lines;
}

std::size_t width_of(const std::string& line) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line.compare(at, 3, "\x1b[K") == 0 || line.compare(at, 3, "\x1b[B") == 0) {
            at += 2;
            continue;
        }
        if (line.compare(at, 2,
                         "\x1b"
                         "7") == 0 ||
            line.compare(at, 2,
                         "\x1b"
                         "8") == 0) {
            ++at;
            continue;
        }
        characters += (static_cast<unsigned char>(line[at]) & 0xC0) != 0x80;
    }
    return characters;
}

TEST(cli_terminal, names_that_could_move_the_cursor_are_quoted) {
    temp_folder out;
    const auto ran = run_on_terminal(
        {"-p", "x\x1b]0;pwned\a{i}\nz", "-s", "0", "-e", "bin", "2", out.str()}, 80);
    EXPECT_EQ(ran.shown.find("\x1b]0;"), std::string::npos) << ran.shown;
    EXPECT_NE(ran.shown.find("First file: 'x'$'\\033'']0;pwned'$'\\a''1'$'\\n''z.bin'"),
              std::string::npos)
        << ran.shown;
}

bool is_progress(const std::string& line) {
    return line.find(" of ") != std::string::npos || line.starts_with("Making") ||
           line.starts_with("Stopping");
}

TEST(cli_terminal, every_progress_line_fits_the_width_as_it_is) {
    for (const unsigned short columns : {40, 20}) {
        temp_folder out;
        const auto ran = run_on_terminal({"60", out.str(), "-s", "4", "-e", "bin"}, columns);
        for (const std::string& line : lines_after(ran.shown)) {
            if (is_progress(line)) {
                EXPECT_LT(width_of(line), columns) << line;
            }
        }
    }
    temp_folder out;
    const auto resized =
        run_on_terminal({"1000", out.str(), "-s", "2", "-e", "bin"}, 80, "xterm", 30);
    const auto after = lines_after(resized.shown, "<resized>");
    std::size_t checked = 0;
    // The first line after the resize may have been drawn before it.
    for (std::size_t i = 1; i < after.size(); ++i)
        if (is_progress(after[i])) {
            EXPECT_LT(width_of(after[i]), 30u) << after[i];
            ++checked;
        }
    EXPECT_GT(checked, 0u) << resized.shown;
}

// A terminal emulator of its own, tmux, on a socket in a folder of the test's own: it wraps a
// line anew when its window is narrowed, as most terminals do, and keeps the cursor at the same
// character.
struct emulator {
    temp_folder home;
    std::string tmux() const { return "tmux -f /dev/null -S '" + home.str() + "/socket' "; }
    ~emulator() { std::system((tmux() + "kill-server 2>/dev/null").c_str()); }

    // The rows it shows below the one that reads "before", with its history, blank ones left out.
    std::vector<std::string> rows() const {
        std::string shown;
        FILE* read = ::popen((tmux() + "capture-pane -p -S -").c_str(), "r");
        char buffer[4096];
        for (std::size_t n; read && (n = std::fread(buffer, 1, sizeof buffer, read)) > 0;)
            shown.append(buffer, n);
        if (read)
            ::pclose(read);
        std::vector<std::string> below;
        std::istringstream lines(shown.substr(std::min(shown.find("before\n"), shown.size())));
        std::getline(lines, shown);
        for (std::string row; std::getline(lines, row);)
            if (!row.empty())
                below.push_back(row);
        return below;
    }
    // Waits until a row satisfies seen, or the program has ended; returns whether one did.
    template <class test>
    bool wait_for(test seen) const {
        for (;; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
            const auto now = rows();
            if (std::any_of(now.begin(), now.end(), seen))
                return true;
            if (std::find(now.begin(), now.end(), "END") != now.end())
                return false;
        }
    }
};

// Stops the process and waits until it has stopped; false if it is gone.
bool hold_still(pid_t pid) {
    ::kill(pid, SIGSTOP);
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    for (;; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
        std::string fields;
        std::getline(std::ifstream(stat), fields);
        const auto state = fields.rfind(") ");
        if (state == std::string::npos)
            return false;
        if (fields.compare(state + 2, 1, "T") == 0)
            return true;
    }
}

// A line drawn at 80 columns, wrapped onto two rows by a narrowing to 30 between two drawings:
// the program held still by SIGSTOP across the resize, as a busy machine may hold it. Held again
// once it has drawn at the new width, it shows one row.
TEST(cli_terminal, a_narrowed_terminal_keeps_no_row_of_the_progress_line) {
    emulator terminal;
    temp_folder out;
    const std::string pid_file = terminal.home.str() + "/pid";
    const std::string command = "printf 'before\\n'; sh -c 'echo \\$\\$ >" + pid_file + "; exec " +
                                QUELBRANT_CLI + " 1000 " + out.str() +
                                " -s 2 -e bin'; echo END; sleep 600";
    ASSERT_EQ(
        std::system((terminal.tmux() + "new-session -d -x 80 -y 24 \"" + command + "\"").c_str()),
        0);
    const auto progress = [](const std::string& row) {
        return row.find(" of 1000 files") != std::string::npos;
    };
    ASSERT_TRUE(terminal.wait_for(progress));
    pid_t pid = 0;
    std::ifstream(pid_file) >> pid;
    ASSERT_TRUE(hold_still(pid));
    ASSERT_EQ(std::system((terminal.tmux() + "resize-window -x 30 -y 24").c_str()), 0);
    const std::vector<std::string> wrapped = terminal.rows();
    ::kill(pid, SIGCONT);
    const bool redrawn = terminal.wait_for([&](const std::string& row) {
        return (progress(row) && width_of(row) < 30) || row.starts_with("Making");
    });
    ASSERT_TRUE(hold_still(pid));
    const std::vector<std::string> shown = terminal.rows();
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(redrawn);
    EXPECT_GT(wrapped.size(), 1u) << "tmux did not wrap the line";
    EXPECT_EQ(shown.size(), 1u) << ::testing::PrintToString(wrapped) << "\n"
                                << ::testing::PrintToString(shown);
    terminal.wait_for([](const std::string&) { return false; });
    const std::vector<std::string> after = terminal.rows();
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), progress))
        << ::testing::PrintToString(after);
}

TEST(cli_terminal, a_dumb_terminal_gets_no_escape_sequences) {
    temp_folder out;
    const auto ran = run_on_terminal({"60", out.str(), "-s", "4", "-e", "bin"}, 80, "dumb");
    EXPECT_NE(ran.shown.find(" of 60 files"), std::string::npos) << ran.shown;
    EXPECT_EQ(ran.shown.find('\x1b'), std::string::npos) << ran.shown;
}

} // namespace

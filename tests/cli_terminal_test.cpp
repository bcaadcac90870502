// quelbrant-cli on a terminal: names that could move the cursor are quoted, and every progress
// line fits the terminal's width as it is at that moment.
#include "temp_folder.h"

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
        if (line.compare(at, 3, "\x1b[K") == 0) {
            at += 2;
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
        for (const std::string& line : lines_after(ran.shown))
            if (is_progress(line))
                EXPECT_LT(width_of(line), columns) << line;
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

TEST(cli_terminal, a_dumb_terminal_gets_no_escape_sequences) {
    temp_folder out;
    const auto ran = run_on_terminal({"60", out.str(), "-s", "4", "-e", "bin"}, 80, "dumb");
    EXPECT_NE(ran.shown.find(" of 60 files"), std::string::npos) << ran.shown;
    EXPECT_EQ(ran.shown.find('\x1b'), std::string::npos) << ran.shown;
}

} // namespace

// Where the command writes: standard output and standard error, a terminal or a file or pipe.
#pragma once

#include <string>
#include <string_view>

enum class stream { out, err };

// Before anything else is opened: each of standard input, output and error that is closed is
// opened on the null device, so that no file the batch opens can take its place and get the
// program's words. A closed pipe then ends a write with an error, not with SIGPIPE.
void prepare_console();

// Whether the stream is a terminal (a console on Windows), where a person may be watching.
bool is_terminal(stream to);

// Whether the terminal takes the sequence that clears the rest of a line: not TERM=dumb, and on
// Windows a console that takes virtual-terminal sequences, which this turns on where it can.
bool erases_lines(stream to);

// How many characters a line of the terminal holds now; 80 where it cannot tell.
int terminal_columns(stream to);

// How a write ended.
struct write_result {
    bool whole = true;
    bool reader_gone = false; // the pipe's reader closed it
    std::string reason;       // the system's words, when not whole
};

// Writes UTF-8 text: as the console shows non-ASCII names on Windows, and as bytes to a file or a
// pipe, which then holds UTF-8. Short writes and interruptions are taken up again.
write_result write_text(stream to, std::string_view text);

// Ends the program as a stop asks, once the batch has made its files safe: by the signal itself,
// with its default action, so that a calling shell knows it was interrupted, where there are
// signals; elsewhere returns the status to exit with.
int end_by_stop(int stop_status);

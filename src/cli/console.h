// Where the command writes: standard output and standard error, a terminal or a file or pipe.
#pragma once

#include <string_view>

enum class stream { out, err };

// Whether the stream is a terminal (a console on Windows), where a person may be watching.
bool is_terminal(stream to);

// How many characters a line of the terminal holds; 80 where it cannot tell.
int terminal_columns(stream to);

// Writes UTF-8 text: as the console shows non-ASCII names on Windows, and as bytes to a file or a
// pipe, which then holds UTF-8.
void write_text(stream to, std::string_view text);

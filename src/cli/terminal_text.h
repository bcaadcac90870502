// Names as a terminal shows them safely: a control character or a byte that is no UTF-8 could
// move the cursor, set the window's title or split a line, so such a name is quoted as GNU ls
// quotes it for a terminal, in a form a shell reads back as the same bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether the name holds a byte a terminal must not get as it is.
bool needs_quoting(std::string_view name);

// The name as a shell word that is the same bytes: 'a b', or 'x'$'\033'']0;t'$'\a''1.bin'.
std::string quoted_for_terminal(std::string_view name);

// The text for a terminal: each of the names, where the text quotes it as '<name>' or holds it
// bare, in its quoted form; then every control character but the line breaks, and every byte
// that is no UTF-8, that is still left, escaped.
std::string for_terminal(std::string text, std::vector<std::string> names);

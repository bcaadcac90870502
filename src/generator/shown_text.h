// Text as a message shows it.
#pragma once

#include <string>
#include <string_view>

// The text with every NUL spelled out as \0: what() is read up to the first NUL, so a raw one
// would cut the message short.
std::string shown_text(std::string_view text);

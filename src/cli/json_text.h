// JSON that every parser reads: always valid UTF-8, whatever bytes a folder or a name holds.
#pragma once

#include <string>
#include <string_view>

// A JSON string of text: quotes, backslashes and control characters escaped, well-formed UTF-8 as
// it is, and each byte that is no part of it as U+FFFD, the replacement character.
std::string json_string(std::string_view text);

// Whether text is well-formed UTF-8 throughout.
bool is_utf8(std::string_view text);

// The bytes in base64 (RFC 4648, with padding).
std::string base64(std::string_view bytes);

// A member that names a file or a folder: "key": its name, and where the name is not UTF-8,
// "key_bytes": its exact bytes in base64 as well, from which a program gets the name back.
std::string json_path_member(std::string_view key, std::string_view path);

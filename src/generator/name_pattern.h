// Turns a file name pattern and a running number into a file's base name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "{i}" fields take the number (with any integer format spec, and c for the character of that
// code point, in UTF-8); a pattern without "{i}" gets the number appended; an empty one is the
// number alone. Read once for a batch, so that each file only fills in its number.
class parsed_pattern {
  public:
    // Throws generate_error for a bad pattern.
    explicit parsed_pattern(std::string name_pattern);

    // Throws generate_error for a number the pattern's fields cannot show.
    std::string base_name(std::int64_t number) const;

    // Throws generate_error when a batch of files_len files would give every file the same name,
    // as a pattern does whose "{i}" stands only inside doubled braces.
    void check_names_differ(std::int64_t files_len) const;

    // A literal run of the pattern, with doubled braces undone, or one replacement field.
    struct piece {
        std::string literal;
        std::string field;            // empty for a literal
        std::string format_spec;      // what follows the colon, nested {i} fields included
        bool number_as_width = false; // a nested field makes the number a width or a precision
    };

  private:
    std::string pattern_;
    bool formatted_;
    std::vector<piece> pieces_;
};

// The base name of one file, for a pattern read for it alone.
std::string base_name(const std::string& name_pattern, std::int64_t number);

// A fresh folder under the system's temporary directory, or under another folder, removed with
// everything in it however the test ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

struct temp_folder {
    temp_folder();
    explicit temp_folder(const std::filesystem::path& under);
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    std::filesystem::path path;
    // The path in UTF-8, as the generator takes paths.
    std::string str() const;
    // Names of the entries directly inside, in UTF-8, sorted.
    std::set<std::string> names() const;
};

// A path in UTF-8, as the generator takes paths.
std::string utf8_of(const std::filesystem::path& path);

// The expected text of a test row: every "<out>" becomes out, the row's folder, and every
// "<exists>" the system's words for a name that is taken.
std::string filled_in(std::string text, const std::string& out);

// A path from UTF-8 text; a plain std::string would be read in the ANSI code page on Windows.
std::filesystem::path utf8_path(std::string_view text);

// The file's bytes are all zero, and the file system holds every one of them (no holes).
bool is_dense_zeros(const std::filesystem::path& file);

// The file's bytes, however many, are the start of the random content of file `number` of the
// batch seeded with `seed`: a piece written twice, out of place or cut short inside would differ.
bool is_random_content(const std::filesystem::path& file, std::uint64_t seed, std::int64_t number);

// A fresh folder under the system's temporary directory, removed with everything in it.
#pragma once

#include <filesystem>
#include <set>
#include <string>

struct temp_folder {
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    std::filesystem::path path;
    std::string str() const { return path.string(); }
    // Names of the entries directly inside, sorted.
    std::set<std::string> names() const;
};

// The file's bytes are all zero, and the file system holds every one of them (no holes).
bool is_dense_zeros(const std::filesystem::path& file);

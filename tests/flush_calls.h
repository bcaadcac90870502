// The flushes that a test's batches ask the platform for, seen at the platform's own calls:
// fdatasync, fsync and syncfs on POSIX systems, FlushFileBuffers on Windows. A flush of a whole
// file system is noted as the folder it was asked on, followed by " (file system)".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Records each flush that succeeds, from construction to destruction, as the file or folder it
// flushed. One at a time.
struct flush_calls {
    flush_calls();
    ~flush_calls();
    flush_calls(const flush_calls&) = delete;
    flush_calls& operator=(const flush_calls&) = delete;

    // What was flushed, in order, each path relative to root ("." for root itself).
    std::vector<std::string> under(const std::filesystem::path& root) const;

    std::vector<std::filesystem::path> flushed; // as the platform names them
};

// The path of an existing file or folder as the platform names it when it is flushed.
std::filesystem::path platform_name(const std::filesystem::path& path);

// What tests and benchmarks may change of the file layer, and a shortcut they take into it; the
// program itself uses neither.
#pragma once

#include <cstdint>
#include <string>

// Whether new files are written around the page cache where the file system takes that. Only
// tests and benchmarks clear it, to reach the buffered way on any file system.
inline bool around_cache_allowed = true;

// Whether what other programs hold unwritten is looked at before a flush of a whole file system,
// which waits for it. Only tests clear it, to reach that flush on a machine that is busy writing.
inline bool others_unwritten_heeded = true;

// Creates name in folder, writes size zero bytes and closes both, on failure too, with nothing
// flushed. Throws generate_error.
void write_zero_file(const std::string& folder, const std::string& name, std::int64_t size);

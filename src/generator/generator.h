// Writes one batch of zero-filled filler files into a folder.
#pragma once

#include "batch_progress.h"
#include "batch_request.h"
#include "extentions.h"
#include "generate_error.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Writes files 1 to files_len as folder/<name>.<ext>, each a random whole number of megabytes
// from min_size to max_size of zero bytes, all into the folder that was at that path when the
// batch began. Stops at the first failure; files written before it stay, and any made after the
// file a late failure concerns are removed, so the batch ends at its failing file. Never replaces
// anything that already exists. Returns, or throws, only once each file with data and each folder
// that got a file are flushed to the device, and never holds more than 64 MiB of the batch in
// memory waiting for it. A message that ends a batch leads with what stopped it and names, after
// a blank line, each file or folder that is not safe: after a write or a flush that the device
// failed (a full disk is no such failure), every file not yet safe, since no later flush proves
// anything.
void generate_files(std::int64_t files_len, const std::string& folder,
                    const std::string& name_pattern = "", std::int64_t min_size = 1,
                    std::int64_t max_size = 10,
                    const std::optional<std::string>& selected_ext = std::nullopt,
                    const progress_callback& progress = {});

// The request generate_files makes of its arguments, with a fresh seed. Throws batch_refused
// for a pattern or a max size that generate_files refuses before its first file.
batch_request megabyte_request(std::int64_t files_len, const std::string& folder,
                               const std::string& name_pattern, std::int64_t min_size,
                               std::int64_t max_size,
                               const std::optional<std::string>& selected_ext);

// The same batch as asked, sizes in bytes, numbered from its start and drawn from its seed, so
// that the same request makes the same files again.
void generate_batch(const batch_request& request, const progress_callback& progress = {});

// The files the request makes, in the order made, without making any: the path of each of the
// first `count` files as the batch names it, and its size as the seed draws it, until each
// answers false. Throws batch_refused as the batch refuses, and generate_error for an empty size
// range or a number the pattern cannot show.
void each_planned_file(const batch_request& request, std::int64_t count,
                       const std::function<bool(const std::string& path, std::int64_t size)>& each);

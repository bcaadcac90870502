// Runs one batch of the generator from the command line, so that it can be timed against peers.
//   quelbrant_bench [--through-cache] [--gaps] [--random] <count> <folder> <pattern> <min> <max>
//                   [ext]
// The numbers are read as the form reads its fields, with the form's messages; the sizes are
// megabytes, or any size with a unit (4K, 3B) as quelbrant-cli reads them. --random writes random
// content in place of zeros. --through-cache
// writes every file through the page cache, as on a file system that cannot be written around it.
// --gaps prints, at the end, the longest time the batch went without calling back, which is the
// longest a window would go without painting or hearing Cancel.
#include "generator.h"
#include "random_source.h"
#include "size_value.h"
#include "test_seam.h"
#include "whole_number.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// Takes a leading option off the arguments; returns whether it was there.
bool take_option(int& argc, char**& argv, const std::string& option) {
    if (argc < 2 || argv[1] != option)
        return false;
    argv[1] = argv[0];
    --argc;
    ++argv;
    return true;
}

// The longest gap between two calls, and how far the batch had got after it.
struct gaps {
    using clock = std::chrono::steady_clock;
    clock::time_point last = clock::now();
    clock::duration longest{};
    batch_progress at_longest;

    bool operator()(const batch_progress& p) {
        const auto now = clock::now();
        if (now - last > longest) {
            longest = now - last;
            at_longest = p;
        }
        last = now;
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (take_option(argc, argv, "--through-cache"))
        around_cache_allowed = false;
    const bool measure_gaps = take_option(argc, argv, "--gaps");
    const bool random = take_option(argc, argv, "--random");
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr,
                     "usage: %s [--through-cache] [--gaps] [--random] <count> <folder> <pattern> "
                     "<min> <max> [extension]\n",
                     argv[0]);
        return 2;
    }
    gaps measured;
    try {
        const std::optional<std::string> ext =
            argc == 7 ? std::optional<std::string>(argv[6]) : std::nullopt;
        const progress_callback told =
            measure_gaps ? progress_callback(std::ref(measured)) : progress_callback();
        const size_value min_size = parse_size("Min size", argv[4]);
        const size_value max_size = parse_size("Max size", argv[5]);
        if (!random && min_size.unit == batch_request::megabyte &&
            max_size.unit == batch_request::megabyte)
            generate_files(parse_whole_number("Number of files", argv[1]), argv[2], argv[3],
                           min_size.bytes / batch_request::megabyte,
                           max_size.bytes / batch_request::megabyte, ext, told);
        else
            generate_batch({parse_whole_number("Number of files", argv[1]), argv[2], argv[3],
                            min_size.bytes, max_size.bytes, common_unit(min_size, max_size), ext,
                            fresh_seed(), 1, random ? content_kind::random : content_kind::zeros},
                           told);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    if (measure_gaps)
        std::printf("longest gap between callbacks: %.0f ms, after which %lld files were done%s\n",
                    std::chrono::duration<double, std::milli>(measured.longest).count(),
                    static_cast<long long>(measured.at_longest.files_done),
                    measured.at_longest.finishing ? ", while finishing" : "");
}

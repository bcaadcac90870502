// Runs one batch of the generator from the command line, so that it can be timed against peers.
//   quelbrant_bench [--through-cache] <count> <folder> <pattern> <min MB> <max MB> [extension]
// The numbers are read as the form reads its fields, with the form's messages. --through-cache
// writes every file through the page cache, as on a file system that cannot be written around it.
#include "generator.h"
#include "whole_number.h"
#include "new_file.h"

#include <cstdio>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--through-cache") {
        around_cache_allowed = false;
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr,
                     "usage: %s [--through-cache] <count> <folder> <pattern> <min MB> <max MB> "
                     "[extension]\n",
                     argv[0]);
        return 2;
    }
    try {
        const std::optional<std::string> ext =
            argc == 7 ? std::optional<std::string>(argv[6]) : std::nullopt;
        generate_files(parse_whole_number("Number of files", argv[1]), argv[2], argv[3],
                       parse_whole_number("Min size (MB)", argv[4]),
                       parse_whole_number("Max size (MB)", argv[5]), ext);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

// Measures how fast zero files are written and that memory stays flat as files grow.
//   write_speed <folder> [megabytes]
#include "generator.h"
#include "zero_file.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [megabytes]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::int64_t megabytes = argc > 2 ? std::stoll(argv[2]) : 2048;
    const std::int64_t bytes = megabytes * 1'048'576;

    // The whole generator, first on a tiny file and then on a big one: peak memory must not move.
    for (std::int64_t size : {std::int64_t{1}, megabytes}) {
        const auto start = std::chrono::steady_clock::now();
        generate_files(1, folder.string(), "bench-" + std::to_string(size) + "-", size, size,
                       "bin");
        sync();
        const double secs = seconds_since(start);
        std::printf("generate_files %6lld MiB: %8.1f MiB/s (with sync), peak RSS %ld KiB\n",
                    static_cast<long long>(size), static_cast<double>(size) / secs, peak_rss_kib());
        std::filesystem::remove(folder / ("bench-" + std::to_string(size) + "-1.bin"));
    }

    // The write loop alone with other zero-block sizes, to show where the chosen one sits.
    for (std::size_t block_kib : {64, 256, 1024, 4096, 16384}) {
        const std::vector<char> zeros(block_kib * 1024);
        const auto file = folder / ("bench-block-" + std::to_string(block_kib));
        const auto start = std::chrono::steady_clock::now();
        write_zero_file(file.string(), bytes, zeros);
        sync();
        const double secs = seconds_since(start);
        std::printf("block %5zu KiB: %8.1f MiB/s (with sync)\n", block_kib,
                    static_cast<double>(megabytes) / secs);
        std::filesystem::remove(file);
    }
}

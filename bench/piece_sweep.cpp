// Compares ways of writing zeros: write(2) from one buffer as large as the piece, against
// writev(2) gathering the piece from one small cache-resident buffer, for piece sizes from
// 64 KiB to 16 MiB, into the page cache and with fsync.
//   piece_sweep <folder> [megabytes per file] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t small_buffer = 64 * 1024;

struct way {
    const char* name;
    std::size_t piece;
    bool gather;
};

// Seconds to write one file of the given size the given way.
double time_one(const std::string& path, const way& how, long long bytes, bool durable) {
    std::vector<char> buffer(how.gather ? small_buffer : how.piece);
    std::vector<iovec> iov(how.gather ? how.piece / small_buffer : 1,
                           iovec{buffer.data(), buffer.size()});
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    for (long long left = bytes; left > 0;) {
        const ssize_t written = ::writev(fd, iov.data(), static_cast<int>(iov.size()));
        if (written <= 0) {
            std::perror("writev");
            break;
        }
        left -= written;
    }
    if (durable)
        ::fsync(fd);
    ::close(fd);
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::unlink(path.c_str());
    return secs;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [megabytes per file] [rounds]\n", argv[0]);
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/piece_sweep.tmp";
    const long long megabytes = argc > 2 ? std::stoll(argv[2]) : 2048;
    const int rounds = argc > 3 ? std::stoi(argv[3]) : 5;

    std::vector<way> ways;
    for (std::size_t kib : {64, 256, 1024, 4096, 16384}) {
        ways.push_back({"write, one buffer of the piece's size", kib * 1024, false});
        ways.push_back({"writev, 64 KiB buffer gathered", kib * 1024, true});
    }
    std::printf("%lld MiB per file, median of %d rounds, ways interleaved in each round\n\n",
                megabytes, rounds);
    std::printf("| way | piece | page cache MiB/s | with fsync MiB/s |\n|---|---|---|---|\n");
    std::vector<std::vector<double>> cached(ways.size()), durable(ways.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < ways.size(); ++i) {
            cached[i].push_back(time_one(path, ways[i], megabytes << 20, false));
            durable[i].push_back(time_one(path, ways[i], megabytes << 20, true));
        }
    const auto median_speed = [&](std::vector<double>& secs) {
        std::sort(secs.begin(), secs.end());
        return static_cast<double>(megabytes) / secs[secs.size() / 2];
    };
    for (std::size_t i = 0; i < ways.size(); ++i)
        std::printf("| %s | %zu KiB | %.0f | %.0f |\n", ways[i].name, ways[i].piece / 1024,
                    median_speed(cached[i]), median_speed(durable[i]));
}

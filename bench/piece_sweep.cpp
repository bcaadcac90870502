// Compares ways of writing the zeros of one large durable file: through the page cache, and
// around it with O_DIRECT, one write at a time or several on their way at once through io_uring,
// for pieces from 1 MiB to 32 MiB. Every way ends with fdatasync.
//   piece_sweep <folder> [megabytes per file] [rounds] [filter]
// Each round runs every way once, in turn, reversing the order every other round; before each
// run the disk is synced, and after each the file is removed and the disk given a moment to
// discard its blocks. A filter keeps only the ways whose names contain it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <liburing.h>
#include <string>
#include <sys/mman.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t mib = 1 << 20;
constexpr std::size_t small_buffer = 64 * 1024;

enum class method { buffered_gathered, direct_write, direct_gathered, direct_ring };

// Where the zeros come from: pages written with zeros, small or huge, or pages never touched,
// which the kernel maps to its one shared zero page.
enum class pages { small, huge, untouched };

struct way {
    std::string name;
    method how;
    std::size_t piece;
    unsigned depth = 1; // writes on their way at once
    pages source = pages::small;
};

char* zero_buffer(std::size_t size, pages source) {
    void* buffer =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (buffer == MAP_FAILED)
        std::abort();
    ::madvise(buffer, size, source == pages::huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    if (source != pages::untouched)
        std::memset(buffer, 0, size);
    return static_cast<char*>(buffer);
}

bool write_all(int fd, const way& w, char* buffer, long long bytes) {
    std::vector<iovec> iov(w.piece / small_buffer, iovec{buffer, small_buffer});
    for (long long offset = 0; offset < bytes;) {
        const ssize_t written =
            w.how == method::direct_write
                ? ::pwrite(fd, buffer, std::min<long long>(w.piece, bytes - offset), offset)
                : ::pwritev(fd, iov.data(), static_cast<int>(iov.size()), offset);
        if (written <= 0) {
            std::perror("write");
            return false;
        }
        offset += written;
    }
    return true;
}

bool ring_all(int fd, const way& w, char* buffer, long long bytes) {
    io_uring ring;
    if (int error = ::io_uring_queue_init(w.depth, &ring, 0); error < 0) {
        std::fprintf(stderr, "io_uring_queue_init: %s\n", std::strerror(-error));
        return false;
    }
    long long submitted = 0, done = 0;
    unsigned in_flight = 0;
    bool ok = true;
    while (ok && done < bytes) {
        while (in_flight < w.depth && submitted < bytes) {
            io_uring_sqe* sqe = ::io_uring_get_sqe(&ring);
            const auto length =
                static_cast<unsigned>(std::min<long long>(w.piece, bytes - submitted));
            ::io_uring_prep_write(sqe, fd, buffer, length, static_cast<__u64>(submitted));
            submitted += length;
            ++in_flight;
        }
        ::io_uring_submit(&ring);
        io_uring_cqe* cqe = nullptr;
        if (::io_uring_wait_cqe(&ring, &cqe) < 0 || cqe->res <= 0) {
            std::fprintf(stderr, "io_uring write: %s\n", cqe ? std::strerror(-cqe->res) : "?");
            ok = false;
        } else {
            done += cqe->res;
        }
        if (cqe)
            ::io_uring_cqe_seen(&ring, cqe);
        --in_flight;
    }
    ::io_uring_queue_exit(&ring);
    return ok;
}

// Seconds to write and flush one file of the given size the given way.
double time_one(const std::string& path, const way& w, char* buffer, long long bytes) {
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    const int direct = w.how == method::buffered_gathered ? 0 : O_DIRECT;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | direct, 0666);
    if (fd < 0) {
        std::perror("open");
        std::exit(1);
    }
    const bool ok = w.how == method::direct_ring ? ring_all(fd, w, buffer, bytes)
                                                 : write_all(fd, w, buffer, bytes);
    ::fdatasync(fd);
    ::close(fd);
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::unlink(path.c_str());
    ::sync();
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the disk discards what was removed
    if (!ok)
        std::exit(1);
    return secs;
}

std::vector<way> all_ways() {
    std::vector<way> ways{{"buffered, writev of 64 KiB iovecs", method::buffered_gathered, 4 * mib},
                          {"direct, writev of 64 KiB iovecs", method::direct_gathered, 16 * mib}};
    for (std::size_t piece : {4, 16}) {
        ways.push_back({"direct, write, small pages", method::direct_write, piece * mib});
        ways.push_back({"direct, write, the zero page", method::direct_write, piece * mib, 1,
                        pages::untouched});
    }
    for (std::size_t piece : {1, 4, 8, 16, 32})
        ways.push_back(
            {"direct, write, huge pages", method::direct_write, piece * mib, 1, pages::huge});
    for (unsigned depth : {2, 4})
        for (std::size_t piece : {4, 16})
            ways.push_back({"direct, io_uring depth " + std::to_string(depth) + ", huge pages",
                            method::direct_ring, piece * mib, depth, pages::huge});
    return ways;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [megabytes per file] [rounds] [filter]\n",
                     argv[0]);
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/piece_sweep.tmp";
    const long long megabytes = argc > 2 ? std::stoll(argv[2]) : 1024;
    const int rounds = argc > 3 ? std::stoi(argv[3]) : 5;
    std::vector<way> ways = all_ways();
    if (argc > 4)
        std::erase_if(ways, [&](const way& w) {
            return (w.name + " " + std::to_string(w.piece / mib)).find(argv[4]) ==
                   std::string::npos;
        });
    std::vector<char*> buffers;
    for (const way& w : ways)
        buffers.push_back(zero_buffer(w.piece, w.source));

    // Whether the huge pages asked for are had: the kernel may not give them.
    if (FILE* rollup = std::fopen("/proc/self/smaps_rollup", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, rollup))
            if (std::strncmp(line, "AnonHugePages:", 14) == 0 || std::strncmp(line, "Rss:", 4) == 0)
                std::fprintf(stderr, "%s", line);
        std::fclose(rollup);
    }
    std::vector<std::vector<double>> secs(ways.size());
    for (int round = 0; round < rounds; ++round) {
        std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
        for (std::size_t k = 0; k < ways.size(); ++k) {
            const std::size_t i = round % 2 ? ways.size() - 1 - k : k;
            secs[i].push_back(
                time_one(path, ways[i], buffers[i], megabytes * static_cast<long long>(mib)));
        }
    }
    std::printf("%lld MiB per file, each flushed with fdatasync; median of %d rounds, the ways "
                "alternated\n\n| way | piece | median MiB/s | fastest MiB/s | slowest MiB/s |\n"
                "|---|---|---|---|---|\n",
                megabytes, rounds);
    for (std::size_t i = 0; i < ways.size(); ++i) {
        std::sort(secs[i].begin(), secs[i].end());
        const auto speed = [&](double s) {
            return static_cast<double>(megabytes) / s;
        };
        std::printf("| %s | %zu MiB | %.0f | %.0f | %.0f |\n", ways[i].name.c_str(),
                    ways[i].piece / mib, speed(secs[i][secs[i].size() / 2]), speed(secs[i].front()),
                    speed(secs[i].back()));
    }
}

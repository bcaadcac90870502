// Compares ways of making a batch of files durable: a flush per file as it is closed, with and
// without write-back steered piece by piece; one syncfs at the end; and flushes of complete files
// in groups once write-back has put their data on the device, with later pieces still on their
// way or none. Every way but syncfs ends with an fsync of the folder.
//   flush_sweep <folder> [files] [MiB per file] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr long long piece = 4 << 20, limit = 64 << 20;
char zero[64 * 1024];

struct way {
    const char* name;
    bool steer;
    int group;          // 0: flush as each file is closed; -1: syncfs at the end
    bool drain = false; // wait for every piece on its way before a group's flushes
};

struct open_file {
    int fd;
    int pieces;
    bool complete;
};

// Writes files the given way; returns seconds.
double run(const std::string& folder, const way& how, int files, long long bytes) {
    std::vector<iovec> iov(piece / sizeof zero, iovec{zero, sizeof zero});
    std::deque<std::pair<open_file*, long long>> on_the_way;
    std::deque<open_file*> ready;
    long long waiting = 0;
    const auto flush_ready = [&] {
        for (open_file* f : ready) {
            ::fdatasync(f->fd);
            ::close(f->fd);
            delete f;
        }
        ready.clear();
    };
    const auto wait_oldest = [&] {
        auto [f, offset] = on_the_way.front();
        on_the_way.pop_front();
        waiting -= std::min(piece, bytes - offset);
        ::sync_file_range(f->fd, offset, piece, 7);
        if (--f->pieces == 0 && f->complete)
            ready.push_back(f);
    };
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < files; ++i) {
        const std::string path = folder + "/" + std::to_string(i) + ".bin";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        auto* f = new open_file{::dup(fd), 0, false};
        for (long long offset = 0; offset < bytes; offset += piece) {
            const long long length = std::min(piece, bytes - offset);
            if (::writev(fd, iov.data(), static_cast<int>(length / sizeof zero)) != length)
                std::perror(path.c_str());
            if (!how.steer)
                continue;
            ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
            on_the_way.emplace_back(f, offset);
            ++f->pieces;
            waiting += length;
            while (waiting > limit)
                wait_oldest();
        }
        ::close(fd);
        f->complete = true;
        if (how.group == 0) {
            // Its flush waits for all of it, so none of its pieces is on its way any longer.
            std::erase_if(on_the_way, [&](const auto& p) {
                if (p.first != f)
                    return false;
                waiting -= std::min(piece, bytes - p.second);
                return true;
            });
            ready.push_back(f);
            flush_ready();
        } else if (f->pieces == 0)
            ready.push_back(f);
        if (how.group > 0 && static_cast<int>(ready.size()) >= how.group) {
            while (how.drain && !on_the_way.empty())
                wait_oldest();
            flush_ready();
        }
    }
    while (!on_the_way.empty())
        wait_oldest();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (how.group < 0) {
        for (open_file* f : ready) {
            ::close(f->fd);
            delete f;
        }
        ready.clear();
        ::syncfs(dir);
    } else {
        flush_ready();
        ::fsync(dir);
    }
    ::close(dir);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [files] [MiB per file] [rounds]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path scratch = std::filesystem::path(argv[1]) / "flush_sweep.tmp";
    const int files = argc > 2 ? std::atoi(argv[2]) : 1000;
    const long long bytes = (argc > 3 ? std::atoll(argv[3]) : 1) << 20;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 7;
    const std::vector<way> ways = {
        {"fdatasync as each file is closed, write-back not steered", false, 0},
        {"fdatasync as each file is closed, write-back steered", true, 0},
        {"steered, one syncfs at the end (waits for other programs too)", true, -1},
        {"steered, fdatasync once written back, groups of 16", true, 16},
        {"steered, fdatasync once written back, groups of 64", true, 64},
        {"steered, fdatasync once written back, groups of 256", true, 256},
        {"steered, fdatasync once written back, groups of 64, none on its way", true, 64, true},
        {"steered, fdatasync once written back, groups of 256, none on its way", true, 256, true},
        {"steered, fdatasync once written back, all at the end", true, files},
    };
    std::printf("%d files of %lld MiB, median of %d rounds, ways interleaved in each round\n\n",
                files, bytes >> 20, rounds);
    std::vector<std::vector<double>> seconds(ways.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < ways.size(); ++i) {
            std::filesystem::remove_all(scratch);
            std::filesystem::create_directory(scratch);
            seconds[i].push_back(run(scratch.string(), ways[i], files, bytes));
        }
    std::filesystem::remove_all(scratch);
    std::printf("| way | median s | fastest s | slowest s |\n|---|---|---|---|\n");
    for (std::size_t i = 0; i < ways.size(); ++i) {
        std::sort(seconds[i].begin(), seconds[i].end());
        std::printf("| %s | %.3f | %.3f | %.3f |\n", ways[i].name,
                    seconds[i][seconds[i].size() / 2], seconds[i].front(), seconds[i].back());
    }
}

// The straightforward way to write files that survive a power failure, as a peer to time the
// generator against: per file create, write, fdatasync and close; then fsync of the folder.
//   durable_loop <count> <folder> <MiB per file>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int fail(const std::string& what) {
    std::perror(what.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <count> <folder> <MiB per file>\n", argv[0]);
        return 2;
    }
    const long count = std::atol(argv[1]);
    const std::string folder = argv[2];
    const std::vector<char> zeros(static_cast<std::size_t>(std::atol(argv[3])) << 20);
    for (long i = 1; i <= count; ++i) {
        const std::string path = folder + "/" + std::to_string(i) + ".bin";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return fail(path);
        for (std::size_t done = 0; done < zeros.size();) {
            const ssize_t n = ::write(fd, zeros.data() + done, zeros.size() - done);
            if (n <= 0)
                return fail(path);
            done += static_cast<std::size_t>(n);
        }
        if (::fdatasync(fd) != 0 || ::close(fd) != 0)
            return fail(path);
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0 || ::close(dir) != 0)
        return fail(folder);
}

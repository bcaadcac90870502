// The quickest way to write small files that survive a power failure, as a peer to time the
// generator against: per file create, write and close; then one syncfs of the whole file system.
//   syncfs_loop <count> <folder> <bytes per file>
// The bytes are random, drawn once, so that no file system can skip or share them.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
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
        std::fprintf(stderr, "usage: %s <count> <folder> <bytes per file>\n", argv[0]);
        return 2;
    }
    const long count = std::atol(argv[1]);
    const std::string folder = argv[2];
    std::vector<char> bytes(static_cast<std::size_t>(std::atol(argv[3])));
    std::mt19937_64 engine(1);
    for (char& byte : bytes)
        byte = static_cast<char>(engine());
    for (long i = 1; i <= count; ++i) {
        const std::string path = folder + "/" + std::to_string(i) + ".bin";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return fail(path);
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                return fail(path);
            done += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0)
            return fail(path);
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::syncfs(dir) != 0 || ::close(dir) != 0)
        return fail(folder);
}

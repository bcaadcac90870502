// The plainest way to make empty files that survive a power cut on a file system without a
// journal, as a peer to time the generator against: per file create and close, then one syncfs.
//   empty_loop <count> <folder> <pattern>
// The pattern names file i by replacing each "{i}" with i ("e{i}.txt", or "{i}/f.txt" for a
// folder per file, which must exist).
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string named(std::string pattern, long number) {
    const std::string field = "{i}", text = std::to_string(number);
    for (auto at = pattern.find(field); at != std::string::npos; at = pattern.find(field, at))
        pattern.replace(at, field.size(), text);
    return pattern;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <count> <folder> <pattern>\n", argv[0]);
        return 2;
    }
    const long count = std::atol(argv[1]);
    const std::string folder = argv[2];
    for (long i = 1; i <= count; ++i) {
        const std::string path = folder + "/" + named(argv[3], i);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || ::close(fd) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::syncfs(dir) != 0 || ::close(dir) != 0) {
        std::perror(folder.c_str());
        return 1;
    }
}

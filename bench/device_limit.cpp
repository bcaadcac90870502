// Writes files of zeros as fast as the device takes them: 4 MiB pieces from huge pages, around the
// page cache (O_DIRECT), one fdatasync per file and one fsync of the folder, nothing else. It is
// the device's limit that bench/compare holds the generator against.
//   device_limit <count> <folder> <MiB each>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const long count = std::atol(argv[1]), mib = std::atol(argv[3]);
    constexpr std::size_t piece = 4 << 20, huge = 2 << 20;
    void* mapped =
        ::mmap(nullptr, piece + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return 1;
    auto* zeros = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(mapped) + huge - 1) &
                                          ~(huge - 1));
    ::madvise(zeros, piece, MADV_HUGEPAGE);
    std::memset(zeros, 0, piece);
    const int folder = ::open(argv[2], O_RDONLY | O_DIRECTORY);
    for (long i = 1; i <= count; ++i) {
        const std::string name = std::to_string(i) + ".bin";
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_DIRECT, 0666);
        for (long long left = static_cast<long long>(mib) << 20; left > 0; left -= piece)
            if (::write(fd, zeros, piece) != static_cast<ssize_t>(piece))
                return 1;
        if (::fdatasync(fd) != 0 || ::close(fd) != 0)
            return 1;
    }
    return ::fsync(folder) == 0 ? 0 : 1;
}

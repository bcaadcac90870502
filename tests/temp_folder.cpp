#include "temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

temp_folder::temp_folder() {
    std::string templ = (std::filesystem::temp_directory_path() / "quelbrant-test-XXXXXX").string();
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed for " + templ);
    path = templ;
}

temp_folder::~temp_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::set<std::string> temp_folder::names() const {
    std::set<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        out.insert(entry.path().filename().string());
    return out;
}

bool is_dense_zeros(const std::filesystem::path& file) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 || st.st_blocks * 512 < st.st_size)
        return false;
    std::ifstream in(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            if (block[static_cast<std::size_t>(i)] != 0)
                return false;
    return true;
}

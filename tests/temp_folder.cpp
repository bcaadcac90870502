/*
 * Makes a folder with a random name, keeps its path while the object lives and deletes the whole
 * tree at the end. The free functions carry paths to and from UTF-8 and complete expected messages
 * with the folder's path. Others judge a generated file by reading its bytes back.
 */
#include "temp_folder.h"

#include "platform.h"
#include "random_content.h"

#include <cerrno>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

temp_folder::temp_folder() : temp_folder(fs::temp_directory_path()) {}

temp_folder::temp_folder(const fs::path& base) {
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / fmt::format("quelbrant-test-{:08x}", entropy());
        // False means the folder already exists, so another name is tried; the destructor thus
        // deletes only a folder this object made.
        if (fs::create_directory(candidate)) {
            path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder under " + utf8_of(base));
}

temp_folder::~temp_folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::string temp_folder::str() const {
    return utf8_of(path);
}

std::set<std::string> temp_folder::names() const {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(path))
        out.insert(utf8_of(entry.path().filename()));
    return out;
}

std::string utf8_of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::string filled_in(std::string text, const std::string& out) {
    // The search goes on after the inserted text, so a value that holds its own mark cannot loop
    // for ever.
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"<out>", out},
                                      {"<exists>", os_reason(EEXIST, windows_file_exists)}})
        for (auto at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    return text;
}

fs::path utf8_path(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

bool is_dense_zeros(const fs::path& file) {
    if (allocated_bytes(file) < fs::file_size(file))
        return false;
    std::ifstream in(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    // The last, short read fails but still counts its bytes: a file of 1.5 MiB gives a full block,
    // then 524288 bytes, then 0, which ends the loop.
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            if (block[static_cast<std::size_t>(i)] != 0)
                return false;
    return true;
}

// The file's own size sets how much is compared, so its length is not judged here and an empty
// file passes.
bool is_random_content(const fs::path& file, std::uint64_t seed, std::int64_t number) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::string expected(bytes.size(), '\0');
    random_content(seed, number).fill(0, expected.data(), expected.size());
    return bytes == expected;
}

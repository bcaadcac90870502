/*
 * Climbs from the wanted folder to the nearest one that exists, then creates the missing ones from
 * the top down, flushing each parent before going deeper.
 */
#include "make_folders.h"

#include "device_flush.h"
#include "file_error.h"
#include "new_file.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Paths are UTF-8 on every platform, as the form and the command line give them.
fs::path path_of(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string text_of(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return {text.begin(), text.end()};
}

} // namespace

void make_folders(const std::string& folder) {
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path at = path_of(folder); !at.empty() && !fs::exists(at, error);
         at = at.parent_path()) {
        missing.push_back(at);
        // A root is its own parent, so the climb would never end without this.
        if (at == at.parent_path())
            break;
    }
    for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
        const std::string path = text_of(*made);
        // A folder that exists by now is no error: "a/b/" lists both "a/b/" and "a/b".
        if (fs::create_directory(*made, error); error)
            fail_because("create", path, error.message());
        const fs::path parent = made->parent_path();
        // A one-part relative path has an empty parent, meaning the current folder.
        const held_folder above = open_folder(parent.empty() ? "." : text_of(parent), path);
        try {
            flush_folder(above);
        } catch (...) {
            close_folder(above);
            throw;
        }
        close_folder(above);
    }
}

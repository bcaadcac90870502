/*
 * Takes one file from opening its folder to closing it, with nested try blocks that release
 * whatever is open when a step throws.
 */
#include "zero_file.h"

std::string path_in(const held_folder& folder, const std::string& name) {
    return folder.path + "/" + name;
}

void write_zero_file(const std::string& folder, const std::string& name, std::int64_t size) {
    const held_folder held = open_folder(folder, folder + "/" + name);
    try {
        const native_file file = create_new_file(held, name);
        try {
            write_zeros(file, path_in(held, name), size);
        } catch (...) {
            abandon_file(file);
            throw;
        }
        // Outside the inner try, so a failed close is not followed by abandon_file.
        close_file(file, path_in(held, name));
    } catch (...) {
        close_folder(held);
        throw;
    }
    close_folder(held);
}

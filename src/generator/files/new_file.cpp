#include "new_file.h"

std::string path_in(const held_folder& folder, const std::string& name) {
    return folder.path + "/" + name;
}

void write_zero_file(const std::string& folder, const std::string& name, std::int64_t size) {
    const std::string path = folder + "/" + name;
    const held_folder batch = open_folder(folder, path);
    const entry_place place = place_of(name);
    try {
        const held_folder in = open_entry_folder(batch, place.folder_part, path);
        try {
            const native_file file = create_new_file(in, place.entry, path);
            try {
                piece_pace pace;
                fill_with_zeros(file, path, size, pace);
            } catch (...) {
                abandon_file(file);
                throw;
            }
            close_file(file, path);
        } catch (...) {
            close_folder(in);
            throw;
        }
        close_folder(in);
    } catch (...) {
        close_folder(batch);
        throw;
    }
    close_folder(batch);
}

/*
 * Writes a file of zeros through the layer's own folder and file calls. One body nests in another,
 * so that the file is closed first, then the folder it lies in, then the batch's folder, even when
 * a write throws.
 */
#include "test_seam.h"

#include "new_file.h"

#include <algorithm>

namespace {

// Closes the folder however the body ends.
template <typename Body>
void with_folder(const held_folder& folder, const Body& body) {
    try {
        body();
    } catch (...) {
        close_folder(folder);
        throw;
    }
    close_folder(folder);
}

} // namespace

void write_zero_file(const std::string& folder, const std::string& name, std::int64_t size) {
    const std::string path = folder + "/" + name;
    const held_folder batch = open_folder(folder, path);
    with_folder(batch, [&] {
        const entry_place place = place_of(name);
        const held_folder in = open_entry_folder(batch, place.folder_part, path);
        with_folder(in, [&] {
            new_file file = create_new_file(in, place.entry, path);
            try {
                for (std::int64_t offset = 0; offset < size; offset += largest_piece)
                    write_zeros(file, path, offset, std::min(size - offset, largest_piece));
            } catch (...) {
                abandon_file(file.handle);
                throw;
            }
            // Stands outside the try, so that a close that throws is not followed by abandon_file
            // on the same handle.
            close_file(file.handle, path);
        });
    });
}

/*
 * Joins folder and name with "/" for messages, on Windows too.
 */
#include "new_file.h"

std::string path_in(const held_folder& folder, const std::string& name) {
    return folder.path + "/" + name;
}

// A batch's folder made where it is missing, as mkdir -p makes it, and as durable as the files.
#pragma once

#include <string>

// Makes the folder and each folder above it that is missing, and flushes the folder that got
// each new entry. Throws generate_error naming the folder that could not be made.
void make_folders(const std::string& folder);

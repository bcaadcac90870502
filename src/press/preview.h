// What a press of "Generate Files" would make, said before it is made: the first and last names,
// a pattern taken as it stands, the error Generate would give, a name that is already taken, and
// a batch larger than the disk's free room. A few looks at the folder, nothing made.
#pragma once

#include "generate_action.h"

#include <string>

// One line each, for the line under the form; never what Generate does.
std::string preview_of(const form_texts& form);

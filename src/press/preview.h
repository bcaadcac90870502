// What a press of "Generate Files" would make, said before it is made, from the press's verdict:
// the first and last names, a pattern taken as it stands, the refusal Generate would give, the
// file the batch would stop at, and a batch larger than the disk's free room.
#pragma once

#include "generate_action.h"
#include "press_verdict.h"

#include <string>
#include <vector>

struct preview {
    struct line {
        std::string text;
        // What a user must hear of before pressing: a refusal, a stop, no room, a pattern taken
        // as it stands.
        bool warning = false;
    };
    std::vector<line> lines;

    // Every line, one after the other.
    std::string text() const;
    // The warnings alone, one after the other; empty when there is none.
    std::string warnings() const;
};

// How far the line's look goes, so that it answers within a moment of the last key: the names of
// the first 100,000 files, and the folders they lead into.
verdict_limits line_limits();

preview preview_of(const press_verdict& verdict);

// The line for the form as it stands, within the line's limits.
preview preview_of(const form_texts& form);

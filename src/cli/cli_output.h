// What quelbrant-cli says at the end of a batch: as text, or as one JSON object.
#pragma once

#include "generate_action.h"

#include <string>
#include <vector>

// How the command ended beside the message: the status of a stop that came before the outcome
// was told (128 and the signal's number, 0 for none), and whether the message is a mistake in the
// command line itself.
struct ending_facts {
    int stop_status = 0;
    bool usage = false;
    // Members the command adds at the end, each as ', "name": value'.
    std::string members = {};
};

// The message for standard output (a success) or standard error (anything else, after the
// program's name), with every file it names: for a terminal, names quoted so that none of their
// bytes can move the cursor or split a line; for a file or a pipe, the exact bytes.
std::string text_of(const message& shown, bool terminal);

// Every name the message holds, for a terminal's quoting.
std::vector<std::string> names_in(const message& shown);

// One JSON object: the outcome and its reason, the signal that stopped it, the message, the
// folder, the files left, the bytes in them, the seconds it took, the first and last names, the
// file a failure left behind and how far it got, the paths not known to be safe, and the seed the
// batch drew from.
std::string json_of(const message& shown, const ending_facts& how);

// The exit status: 0 for a success, 1 for a failure, 2 for a refusal before any file, and the
// stop's own for a cancel (130 where none is known). A stop that came after a success is told
// by the program ending by its signal.
int exit_status_of(const message& shown, int stop_status);

// The signal's name for a stop's status: "SIGINT" for 130.
std::string signal_name(int stop_status);

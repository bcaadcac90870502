// What quelbrant-cli says at the end of a batch: as text, or as one JSON object.
#pragma once

#include "generate_action.h"

#include <string>

// The message for standard output (a success) or standard error (anything else, after the
// program's name), with every file it names.
std::string text_of(const message& shown);

// One JSON object: the outcome, the message, the files complete, the bytes written, the seconds
// it took, the first and last names, and the files and folders not known to be safe.
std::string json_of(const message& shown);

// The exit status for the message, and the status a stop request asks for (0 for none): 0 for a
// success, 1 for a failure, 2 for a refusal before any file, and a stop's own for a cancel.
int exit_status_of(const message& shown, int stop_status);

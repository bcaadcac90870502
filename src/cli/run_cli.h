// quelbrant-cli's whole work, from its arguments to its exit status.
#pragma once

#include <string>
#include <vector>

// Runs the command with the arguments after its name, in UTF-8; returns the exit status.
int run_cli(const std::vector<std::string>& arguments);

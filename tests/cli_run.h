// quelbrant-cli spawned as a script spawns it: its arguments, its standard streams, and its exit
// status read back.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// How the program is started.
struct start_as {
    std::vector<std::string> before = {};      // a program that runs it, as strace
    bool close_standard = false;               // with descriptors 0, 1 and 2 closed
    std::string out_file = {};                 // standard output to this file, not to a pipe
    std::vector<std::string> environment = {}; // NAME=value, beside the test's own
};

// The program running, its output read as it comes.
struct spawned {
    explicit spawned(const std::vector<std::string>& arguments, const start_as& how = {});
    // Reads both streams to their end; returns the exit status, or 128 and the signal that
    // ended it.
    int finish();

    pid_t pid = -1;
    int out = -1, err = -1;
    std::string out_text, err_text;
    bool signalled = false; // ended by a signal, not by exit
};

struct result {
    int status;
    std::string out, err;
    bool signalled = false;
};

result run_cli(const std::vector<std::string>& arguments, const start_as& how = {});

// The one child of a process, from /proc, once it has one.
pid_t child_of(pid_t parent);

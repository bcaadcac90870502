#include "console.h"
#include "run_cli.h"

int main(int argc, char** argv) {
    // Before anything opens a file, so that no file can take a standard descriptor's place.
    prepare_console();
    return run_cli(std::vector<std::string>(argv + 1, argv + argc));
}

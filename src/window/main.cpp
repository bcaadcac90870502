/*
 * Starts the program by calling start_gui, whose result becomes the exit status.
 */
#include "start_gui.h"

int main() {
    return start_gui();
}

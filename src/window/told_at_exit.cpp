#include "generator_window.h"
#include "system_log.h"

#include <cstdio>

// As the command line says it.
void tell_at_exit(const message& shown) {
    const std::string text = (shown.ended == outcome::cancelled ? "Cancelled: " : "") +
                             (shown.complete_text.empty() ? shown.text : shown.complete_text);
    // Nothing is left to do about a standard error that is closed or full.
    std::fprintf(stderr, "quelbrant: %s\n", text.c_str());
    std::fflush(stderr);
    write_to_system_log(text, shown.kind == message_kind::error);
}

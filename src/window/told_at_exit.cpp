#include "generator_window.h"
#include "system_log.h"

#include <cstdio>

void tell_at_exit(const message& shown) {
    const std::string text = shown.complete_text.empty() ? shown.text : shown.complete_text;
    // Nothing is left to do about a standard error that is closed or full.
    std::fprintf(stderr, "quelbrant: %s\n", text.c_str());
    std::fflush(stderr);
    write_to_system_log(text, shown.kind == message_kind::error);
}

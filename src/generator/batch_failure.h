// A failure of a batch kept as data until the batch's message is made: its text, and the type it
// is thrown as.
#pragma once

#include "generate_error.h"

#include <exception>
#include <string>
#include <vector>

struct batch_failure {
    enum class kind { other, no_room, device, exists };
    kind of = kind::other;
    std::string text;
    // Refused as read-only: after it no flush is trusted, as after a failing device's.
    bool read_only = false;
};

// The failure that e is, by its type.
batch_failure failure_of(const std::exception& e);

// Throws message, which lists the lines of listed, as the type of a failure of the given kind,
// with what the batch left.
[[noreturn]] void raise(batch_failure::kind of, const std::string& message,
                        const std::vector<std::string>& listed, const batch_left& left);

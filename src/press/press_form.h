// The form's six texts as a press reads them, and the form's own refusals, each written here once.
#pragma once

#include "generate_action.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

// The batch the form asks for.
struct press_inputs {
    std::int64_t num_files;
    std::string folder;
    std::string name_pattern; // the hint taken for no pattern
    // Megabytes from the form; bytes where a command line's sizes take units.
    std::int64_t min_size, max_size;
    std::optional<std::string> selected_ext; // none for "Random"
    // With a command line's extras, the whole request, sizes in bytes.
    std::optional<batch_request> request;
    // Whether its seed was given, so that each file's drawn extension is known before the batch.
    bool draws_known = false;
};

// The extension the drop-down's text stands for: none for "Random".
std::optional<std::string> extension_of(const form_texts& form);

// An error message of the press, for a refusal before anything is written, or for a failure.
message error_message(std::string text, outcome ended = outcome::refused);

// The batch, or the refusal the press shows instead: a number field that does not parse, an empty
// folder, an inverted size range or a negative count, in that order.
std::variant<press_inputs, message> read_press(const form_texts& form, const field_names& names,
                                               const batch_extras& extras = {});

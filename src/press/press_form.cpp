/*
 * Turns the form's texts into a batch to make, or into the error message that refuses it. The
 * texts are read one of two ways, depending on whether sizes may carry units, and a number field
 * that does not parse throws number_error, which read_press turns into a refusal. The same checks
 * then run on either reading, and the first that fails ends them.
 */
#include "press_form.h"

#include "whole_number.h"

namespace {

press_inputs parsed(const form_texts& form, const field_names& names, const batch_extras& extras) {
    if (extras.sizes_with_units) {
        batch_request asked = request_of(form, names, extras);
        // Braces evaluate from left to right, so the strings are copied before asked is moved into
        // the request; after the move they could be empty.
        return {asked.files_len, asked.folder,       asked.name_pattern, asked.min_size,
                asked.max_size,  asked.selected_ext, std::move(asked),   extras.seed.has_value()};
    }
    press_inputs read;
    read.num_files = parse_whole_number(names.count, form.num_files);
    read.folder = form.folder;
    read.name_pattern = form.name_pattern == placeholder_text ? "" : form.name_pattern;
    read.min_size = parse_whole_number(names.min_size, form.min_size);
    read.max_size = parse_whole_number(names.max_size, form.max_size);
    read.selected_ext = extension_of(form);
    return read;
}

} // namespace

std::optional<std::string> extension_of(const form_texts& form) {
    return form.ext == random_ext ? std::nullopt : std::optional<std::string>(form.ext);
}

message error_message(std::string text, outcome ended) {
    message shown{message_kind::error, "Error", std::move(text)};
    shown.ended = ended;
    shown.complete_text = shown.text;
    return shown;
}

std::variant<press_inputs, message> read_press(const form_texts& form, const field_names& names,
                                               const batch_extras& extras) {
    press_inputs read;
    try {
        read = parsed(form, names, extras);
    } catch (const number_error& e) {
        return error_message(e.what());
    }
    if (read.folder.empty())
        return error_message("Please select a folder.");
    // Equal sizes pass, as does a count of 0 below.
    if (read.min_size > read.max_size)
        return error_message("Min size cannot be greater than max size.");
    if (read.num_files < 0)
        return error_message("Number of files cannot be negative.");
    return read;
}

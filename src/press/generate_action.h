// What one press of "Generate Files" does, over the form's texts and without any toolkit.
#pragma once

#include "generator.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The grey hint of the empty pattern field; a pattern equal to it counts as no pattern.
inline constexpr std::string_view placeholder_text = R"(e.g., "file-{i}" results in "file-1.ext")";

// The extension choice that draws one of the eight per file.
inline constexpr std::string_view random_ext = "Random";

// The six texts as the form holds them, UTF-8.
struct form_texts {
    std::string num_files, folder, name_pattern, min_size, max_size, ext;
};

enum class message_kind { error, information };

// How a press ended: a refusal wrote nothing; a failure may have written files.
enum class outcome { succeeded, cancelled, refused, failed };

// What a batch that ran did: its complete files, the bytes written, the time it took, and the
// first and last files made.
struct batch_facts {
    std::int64_t files = 0, bytes = 0;
    double seconds = 0;
    std::string first, last;
    // The seed the batch drew its sizes and extensions from, given or drawn, to replay it by.
    std::optional<std::uint64_t> seed = {};
};

struct message {
    message_kind kind;
    std::string title;
    // With a few lines of a long list of files that are not safe, and how many there are.
    std::string text;
    // What a batch that ran, to its end or to Cancel, did, in words; shown below the text.
    std::string summary = {};
    // The whole of a list the text shortens, one line each, for the box's details.
    std::string full_list = {};
    outcome ended = outcome::refused;
    batch_facts facts = {};
    // The folder a batch that ran wrote into, as the form gave it, for the box to open.
    std::string folder = {};
    // The text with nothing left out, for where a whole message goes, as a command's, and the
    // files and folders it names as not safe, one line each.
    std::string complete_text = {};
    std::vector<std::string> unsafe = {};
    // For a batch that failed: why, what it left, and the paths of what is not safe; facts then
    // count only what is left.
    std::optional<batch_left> left = {};
};

// What the messages call the number fields: the form's labels, or a command's options.
struct field_names {
    std::string_view count = "Number of files", min_size = "Min size (MB)",
                     max_size = "Max size (MB)";
};

// What a command line asks beyond the form's six texts.
struct batch_extras {
    // The size texts may carry a unit (size_value.h); a plain number is whole megabytes still.
    bool sizes_with_units = false;
    // The seed to draw from; none draws a fresh one.
    std::optional<std::uint64_t> seed = {};
    std::int64_t start = 1; // the first file's number
    content_kind content = content_kind::zeros;
};

// Parses and checks the form, writes the batch, and says how it went in one message. progress,
// when given, follows the batch and may cancel it.
message generate_action(const form_texts& form, const progress_callback& progress = {},
                        const field_names& names = {}, const batch_extras& extras = {});

// The batch the form and the extras ask for, parsed but not checked, with the seed given or a
// fresh one: what a press would write, for a caller that lists it without writing it. Throws
// number_error for a field that is no number.
batch_request request_of(const form_texts& form, const field_names& names = {},
                         const batch_extras& extras = {});

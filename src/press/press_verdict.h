// What a press of the form would do, found before it writes anything: the line under the form
// shows it, and a dry run prints it. For the form as it stands and the folders as they are now:
// - refusal: the one message the press would end with before its first file, worded as the press
//   words it: a refusal of the form or its pattern, or the failure its first file would meet (the
//   folder missing, no folder or not to be written in, a sub-folder missing, a name the platform
//   refuses, a name that is taken). Nothing when the press would begin writing.
// - count, start and name_of: the files the press would make, in their order, by their numbers.
// - looked: how many of them, from the first, were looked at: all, unless the batch is larger
//   than the limits let a look go.
// - stop: the first later file at which the batch would stop (with a drawn extension, may stop),
//   and the message it would give there; nothing when none was found among those looked at.
// - room: the most the batch may take and the free room of its folder's disk, when the most is
//   more.
// A look at a folder lists it once, wherever the names lead; nothing is made or changed.
#pragma once

#include "generate_action.h"
#include "name_pattern.h"
#include "press_form.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

struct verdict_limits {
    // The files looked at, from the first, and the folders their names may lead into.
    std::int64_t names = std::numeric_limits<std::int64_t>::max();
    std::size_t folders = std::numeric_limits<std::size_t>::max();
    // Names taken are found by one listing of each folder; without, by a look at each name, which
    // costs less for a few names in a large folder.
    bool listing = true;
    // Asked now and then; when it says no, the look ends there and the verdict is incomplete.
    std::function<bool()> go_on = {};
};

struct press_verdict {
    std::optional<message> refusal;

    std::int64_t count = 0;
    std::int64_t start = 1; // the first file's number
    std::string folder;
    std::string name_pattern;
    std::optional<parsed_pattern> names; // once the pattern is known to be good
    std::optional<std::string> selected_ext;
    // Whether the pattern has a field, but no plain {i}, and so is taken as it stands.
    bool taken_as_it_stands = false;
    // File `number`'s name below the folder, with its extension, or with `drawn` in place of one
    // drawn per file.
    std::string name_of(std::int64_t number, std::string_view drawn = "<drawn>") const;

    // How many files, from the first, were looked at.
    std::int64_t looked = 0;
    // False when go_on ended the look before it was done.
    bool complete = true;

    struct stop_at {
        std::int64_t number; // the file's
        std::string path;    // of the file, as messages name it
        std::string text;    // the batch's message there
        bool taken;          // for a name that is taken
        bool certain;        // or only where the drawn extension gives that name
    };
    std::optional<stop_at> stop;

    struct room {
        std::uint64_t most_bytes, free_bytes;
    };
    std::optional<room> short_of_room;
};

// The verdict of the form, read as the press reads it, with a command line's extras (sizes with
// units, a first number) where given.
press_verdict verdict_of(const form_texts& form, const verdict_limits& limits = {},
                         const field_names& names = {}, const batch_extras& extras = {});
press_verdict verdict_of(const press_inputs& inputs, const verdict_limits& limits = {});

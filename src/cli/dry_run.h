// --dry-run: what a batch would be refused for, and the files it would make, with nothing made.
#pragma once

#include "cli_options.h"

#include <functional>
#include <string_view>

// What a dry run found: the message a press would end with before its first file, if any, and
// how the program ends (0 where the batch would begin, and the status a press would end with);
// where the batch would begin, the later file it would stop at, if any, and whether it surely
// would or only may, where an extension drawn at the run decides it.
struct dry_run_end {
    std::optional<message> refusal;
    int status = 0;
    bool maybe = false;
};

// Checks the request as a press would before its first file, through the press's own verdict,
// and prints, through out, each name the batch would make, in order, one a line: "SIZE<TAB>PATH"
// where every size is decided (one size for all, or a --seed), the path alone elsewhere, with
// "<drawn>" for an extension drawn at the run; as JSON, one object with the lists. Stops printing
// once out answers false.
dry_run_end dry_run(const cli_request& request,
                    const std::function<bool(std::string_view text)>& out);

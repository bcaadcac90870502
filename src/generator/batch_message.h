// The message that ends a batch, made once from how it ended.
#pragma once

#include "batch_files.h"
#include "batch_plan.h"
#include "batch_progress.h"
#include "batch_writer.h"

#include <string>

// Returns when the batch was a success. Otherwise throws, as the type of the failure that
// stopped it, generate_cancelled for a plain cancel, or generate_error: what ended the batch, then
// after a blank line each file or folder that is not safe, and where the folder went when its
// path no longer leads to the folder the batch wrote into.
void report(const batch_plan& plan, const batch_progress& state, const writing_end& written,
            const batch_ending& ending);

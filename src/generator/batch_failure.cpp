/*
 * Carries a failure as data: the exception's dynamic type becomes a kind, and later that kind
 * picks the type to throw.
 */
#include "batch_failure.h"

#include "file_error.h"
#include "generate_error.h"

batch_failure failure_of(const std::exception& e) {
    using kind = batch_failure::kind;
    const kind of = dynamic_cast<const no_room*>(&e)          ? kind::no_room
                    : dynamic_cast<const device_failure*>(&e) ? kind::device
                    : dynamic_cast<const name_exists*>(&e)    ? kind::exists
                                                              : kind::other;
    // Tested apart from the kind, so a read-only refusal is marked whichever kind it matched.
    return {of, e.what(), dynamic_cast<const read_only_refusal*>(&e) != nullptr};
}

void raise(batch_failure::kind of, const std::string& message,
           const std::vector<std::string>& listed, const batch_left& left) {
    switch (of) {
    case batch_failure::kind::no_room:
        throw no_room(message, listed, left);
    case batch_failure::kind::device:
        throw device_failure(message, listed, left);
    case batch_failure::kind::exists:
        throw name_exists(message, listed, left);
    case batch_failure::kind::other:
        break;
    }
    // Outside the switch, so that a value matching no case throws too and the function never
    // returns.
    throw generate_error(message, listed, left);
}

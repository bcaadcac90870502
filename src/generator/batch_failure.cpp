#include "batch_failure.h"

#include "generate_error.h"

batch_failure failure_of(const std::exception& e) {
    using kind = batch_failure::kind;
    const kind of = dynamic_cast<const no_room*>(&e)          ? kind::no_room
                    : dynamic_cast<const device_failure*>(&e) ? kind::device
                                                              : kind::other;
    return {of, e.what()};
}

void raise(batch_failure::kind of, const std::string& message,
           const std::vector<std::string>& listed) {
    switch (of) {
    case batch_failure::kind::no_room:
        throw no_room(message, listed);
    case batch_failure::kind::device:
        throw device_failure(message, listed);
    case batch_failure::kind::other:
        break;
    }
    throw generate_error(message, listed);
}

// The one failure type of a batch, thrown from every layer of the generator.
#pragma once

#include <stdexcept>

// Any failure of a batch; what() names the path or the pattern at fault.
struct generate_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

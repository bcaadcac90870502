#include "number_text.h"

#include <fmt/format.h>
#include <locale>

std::string grouped(std::uint64_t number) {
    try {
        static const std::locale users("");
        return fmt::format(users, "{:L}", number);
    } catch (const std::exception&) {
        // A locale the C library does not have leaves the digits ungrouped.
        return fmt::format("{}", number);
    }
}

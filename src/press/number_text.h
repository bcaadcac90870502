// Numbers as messages give them: the digits grouped as the user's locale groups them.
#pragma once

#include <cstdint>
#include <string>

std::string grouped(std::uint64_t number);

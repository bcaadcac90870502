// The one pseudo-random engine of the process, seeded from system entropy on first use.
#pragma once

#include <random>

std::mt19937_64& random_engine();

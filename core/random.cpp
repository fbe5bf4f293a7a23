// The global generator: the same seed always yields the same numbers.
#include "core/random.hpp"

#include <iostream>

namespace rng {

namespace {
std::uint32_t seed = 1;
}

int generate()
{
	seed = seed * 1103515245u + 12345u;
	return static_cast<int>((seed >> 16) & 0x7fff);
}

std::uint32_t get_seed() { return seed; }

void set_seed(std::uint32_t new_seed)
{
	std::cerr << "RANDOM SEED: " << new_seed << "\n";
	seed = new_seed;
}

} // namespace rng

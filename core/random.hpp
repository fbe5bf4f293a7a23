// The game's seeded pseudo-random numbers: one global linear congruential generator.
#pragma once

#include <cstdint>

namespace rng {

// The next number, 0 to 32767; advances the seed.
int generate();

std::uint32_t get_seed();
// Reports the new seed on standard error, then makes it current.
void set_seed(std::uint32_t seed);

} // namespace rng

// The object tests' fixtures, built into the level tests as well (each test program links its own copy),
// and the seed search.
#include "tests/objects/support/objects_test_support.cpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/level/support/level_test_support.hpp"

unsigned level_test::seed_for(const std::vector<std::pair<int, int>>& draws)
{
	for (unsigned seed = 1; seed < 50000000u; ++seed) {
		std::srand(seed);
		bool ok = true;
		for (const auto& d : draws) {
			if (std::rand() % d.first != d.second) {
				ok = false;
				break;
			}
		}
		if (ok) {
			return seed;
		}
	}
	ADD_FAILURE() << "no seed gives these draws";
	return 1;
}

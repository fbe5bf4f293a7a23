// Shared fixtures of the level tests: the object-test fixtures (markup built in code, a concrete test
// object), and seeds that make the C library's rand() give chosen values.
#pragma once

#include <utility>
#include <vector>

#include "tests/objects/support/objects_test_support.hpp"

namespace level_test
{

// A seed whose first rand() draws, each taken modulo its modulus, give these
// values; a test failure when none is found.
unsigned seed_for(const std::vector<std::pair<int, int>>& draws);

} // namespace level_test

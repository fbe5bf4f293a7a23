// Clamping integers into a colour channel, and grid cells of positions.
#include <gtest/gtest.h>

#include "core/utils.hpp"

#include <climits>

// Runs two integer helpers over small tables whose rows sit on and beside the limits.
TEST(utils, truncate_to_char_clamps_to_a_byte)
{
	struct row {
		int in, out;
	};
	static const row rows[] = {
	    {-1, 0}, {0, 0}, {1, 1}, {128, 128}, {255, 255}, {256, 255}, {INT_MIN, 0}, {INT_MAX, 255},
	};
	for (const row& r : rows) {
		EXPECT_EQ(truncate_to_char(r.in), r.out) << r.in;
	}
}

TEST(utils, floor_div_rounds_toward_minus_infinity)
{
	struct row {
		int v, d, out;
	};
	// Plain division would give 0 for -1 / 32 and -1 for -33 / 32; rounding down gives -1 and -2.
	static const row rows[] = {
	    {0, 32, 0}, {31, 32, 0}, {32, 32, 1}, {-1, 32, -1}, {-32, 32, -1}, {-33, 32, -2}, {INT_MIN, 32, INT_MIN / 32},
	};
	for (const row& r : rows) {
		EXPECT_EQ(floor_div(r.v, r.d), r.out) << r.v << " / " << r.d;
	}
}

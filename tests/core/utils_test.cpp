// Clamping integers into a colour channel.
#include <gtest/gtest.h>

#include "core/utils.hpp"

#include <climits>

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

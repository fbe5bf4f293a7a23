// Tests of resizing the window while keeping the configured aspect ratio.
#include <gtest/gtest.h>

#include "game/window_resize.hpp"

namespace {

// Feeds tables of configured and requested sizes to resize_keeping_aspect, which adjusts the width
// and height in place and reports whether it did.
TEST(window_resize, keeps_the_ratio_following_the_right_side)
{
	struct resize_case {
		int cw, ch, w, h;
		int expected_w, expected_h;
	};
	const resize_case cases[] = {
	    {800, 600, 800, 600, 800, 600},
	    // Growing: the larger side leads.
	    {800, 600, 1000, 600, 1000, 750},
	    {800, 600, 800, 900, 1200, 900},
	    // Shrinking: the smaller side leads.
	    {800, 600, 400, 600, 400, 300},
	    {800, 600, 800, 300, 400, 300},
	    {1024, 768, 1025, 768, 1027, 770},
	    {100, 100, 50, 70, 50, 50},
	};
	for (const resize_case& c : cases) {
		int w = c.w, h = c.h;
		EXPECT_TRUE(resize_keeping_aspect(c.cw, c.ch, w, h));
		EXPECT_EQ(w, c.expected_w) << c.w << "x" << c.h;
		EXPECT_EQ(h, c.expected_h) << c.w << "x" << c.h;
		// Compares ratios in whole thousandths: 1027x770 and 1024x768 both give 1333, while
		// 1025x769 would give 1332.
		EXPECT_EQ(static_cast<long long>(w) * 1000 / h, static_cast<long long>(c.cw) * 1000 / c.ch);
	}
}

TEST(window_resize, sizes_that_would_divide_by_zero_are_refused)
{
	struct refused_case {
		int cw, ch, w, h;
	};
	// The last row has no zero in it, but its ratio, 1 * 1000 / 100000, is 0 in whole thousandths.
	const refused_case cases[] = {
	    {800, 0, 640, 480}, {0, 600, 640, 480}, {800, 600, 640, 0}, {800, 600, 0, 480},
	    {800, 600, -5, 480}, {1, 100000, 640, 480},
	};
	for (const refused_case& c : cases) {
		int w = c.w, h = c.h;
		EXPECT_FALSE(resize_keeping_aspect(c.cw, c.ch, w, h)) << c.cw << "x" << c.ch << " " << c.w << "x" << c.h;
		// A refusal must leave the caller's size as it was.
		EXPECT_EQ(w, c.w);
		EXPECT_EQ(h, c.h);
	}
}

} // namespace

// Tests of the loading screen's geometry: splash choice, progress bar and background placement.
#include <gtest/gtest.h>

#include <string>

#include "game/loading_screen.hpp"

namespace {

TEST(loading_screen, splash_choice_by_window_shape)
{
	struct splash_case {
		int w, h;
		const char* name;
	};
	// The switch lies at a ratio of 1.4: 700x500 is exactly 1.4 and keeps the plain splash, one
	// pixel more goes wide. A zero or negative height counts as wide.
	const splash_case cases[] = {
	    {800, 600, "splash.jpg"},       {700, 500, "splash.jpg"},       {701, 500, "splash-wide.jpg"},
	    {1024, 600, "splash-wide.jpg"}, {800, 0, "splash-wide.jpg"},    {800, -10, "splash-wide.jpg"},
	    {0, 600, "splash.jpg"},
	};
	for (const splash_case& c : cases) {
		EXPECT_EQ(std::string(loading_screen::splash_name(c.w, c.h)), c.name) << c.w << "x" << c.h;
	}
}

TEST(loading_screen, bar_fill_is_the_fraction_done)
{
	struct bar_case {
		int status, items, width;
	};
	// Fractions are cut, not rounded, on a 100 pixel bar: 4 of 11 is 36.36, so 36. More steps than
	// items is not clamped: 14 of 11 gives 127.
	const bar_case cases[] = {
	    {0, 11, 0}, {4, 11, 36}, {11, 11, 100}, {1, 3, 33}, {14, 11, 127},
	    // No items expected: nothing to show, never a division by zero.
	    {0, 0, 0}, {5, 0, 0}, {5, -2, 0},
	};
	for (const bar_case& c : cases) {
		EXPECT_EQ(loading_screen::bar_fill_width(c.status, c.items), c.width) << c.status << "/" << c.items;
	}
}

TEST(loading_screen, background_is_doubled_centred_and_never_above_the_top)
{
	EXPECT_EQ(loading_screen::background_rect(800, 600, 200, 150), rect(200, 150, 400, 300));
	// Doubled to 600x800, centring would put the top at -100, so it is held at 0.
	EXPECT_EQ(loading_screen::background_rect(800, 600, 300, 400), rect(100, 0, 600, 800));
	// Odd leftovers round down: (801 - 2) / 2 is 399.
	EXPECT_EQ(loading_screen::background_rect(801, 601, 1, 1), rect(399, 299, 2, 2));
}

} // namespace

// Tests of the ground probes: ground height near a column, cliff edges ahead and the distance to a drop.
#include <climits>

#include <gtest/gtest.h>

#include "objects/level_interface.hpp"
#include "objects/collision_utils.hpp"

namespace
{

// Ground made of columns: ground[i] is the top y of the ground at x = x0 + i
// (INT_MIN: no ground there), each column 20 pixels deep.
void lay_ground(level& lvl, int x0, const std::vector<int>& ground)
{
	for (std::size_t i = 0; i < ground.size(); ++i) {
		if (ground[i] != INT_MIN) {
			lvl.set_solid_area(rect(x0 + static_cast<int>(i), ground[i], 1, 20), true);
		}
	}
}

TEST(ground_probes, find_ground_level)
{
	level lvl;
	lvl.set_solid_area(rect(0, 100, 50, 10), true); // a floor 10 thick at y 100
	lvl.set_standable(60, 100, 0, 0, 0);            // a one-way pixel
	lvl.set_solid_area(rect(70, 100, 1, 10), true); // ground 4 below a start at 96...
	lvl.set_solid_area(rect(70, 92, 1, 2), true);   // ...and a ledge whose top is 4 above it (92)
	lvl.set_solid_area(rect(80, 92, 1, 2), true);   // the same ledge with nothing below
	const struct {
		const char* name;
		int x, y, max_search, expected;
	} cases[] = {
	    {"on the top pixel", 10, 100, 20, 100},
	    {"three above", 10, 97, 20, 99},
	    {"inside the floor", 10, 103, 20, 100},
	    {"inside, budget too small", 10, 103, 3, INT_MIN},
	    {"inside, budget just enough", 10, 103, 4, 100},
	    {"above, out of reach", 10, 80, 20, INT_MIN},
	    {"above, just in reach", 10, 80, 21, 99},
	    {"below the floor, found above", 10, 115, 20, 100},
	    {"one-way pixel", 60, 95, 10, 99},
	    {"down before up", 70, 96, 20, 99},
	    {"a ledge above", 80, 96, 20, 92},
	    {"budget of one", 10, 90, 1, INT_MIN},
	    {"budget of zero on ground", 10, 100, 0, INT_MIN},
	    {"no ground", 200, 0, 50, INT_MIN},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(find_ground_level(lvl, c.x, c.y, c.max_search), c.expected) << c.name;
	}
}

TEST(ground_probes, cliff_edge_within)
{
	const struct {
		const char* name;
		int drop; // how far below the feet the ground ahead lies; INT_MIN: none
		int dx;
		bool cliff;
	} cases[] = {
	    {"ground level ahead", 0, 15, false},
	    {"exactly |dx| + 5 below", 20, 15, false},
	    {"one more", 21, 15, true},
	    {"looking left", 21, -15, true},
	    {"looking left, close ground", 10, -15, true},
	    {"no ground at all", INT_MIN, 15, true},
	};
	for (const auto& c : cases) {
		level lvl;
		const int feet_y = 100;
		const int x = 50 + c.dx;
		if (c.drop != INT_MIN) {
			lvl.set_solid_area(rect(x, feet_y + c.drop, 1, 1), true);
		}
		EXPECT_EQ(cliff_edge_within(lvl, 50, feet_y, c.dx), c.cliff) << c.name;
	}
}

TEST(ground_probes, distance_to_cliff)
{
	std::vector<int> stairs;
	for (int i = 0; i < 30; ++i) {
		stairs.push_back(100 + i); // one pixel down per column
	}
	stairs.push_back(INT_MIN);
	std::vector<int> flat(10, 100);
	std::vector<int> drop_two = {100, 100, 100, 102, 102};
	std::vector<int> rise_four = {100, 100, 96, 96, 96, 96};
	std::vector<int> rise_five = {100, 100, 95, 95};
	const struct {
		const char* name;
		std::vector<int> ground;
		int start_y;
		int dx;
		int expected;
	} cases[] = {
	    {"flat ground ending ten pixels on", flat, 100, 1, 10},
	    {"feet one above the ground", flat, 98, 1, 10},
	    {"feet three above the ground", flat, 97, 1, 1000},
	    {"stairs down", stairs, 100, 1, 30},
	    {"a drop of two", drop_two, 100, 1, 3},
	    {"a rise of four is followed", rise_four, 100, 1, 6},
	    {"a rise of five is a wall", rise_five, 100, 1, 1000},
	    {"start inside the ground", flat, 105, 1, 10},
	};
	for (const auto& c : cases) {
		level lvl;
		lay_ground(lvl, 0, c.ground);
		EXPECT_EQ(distance_to_cliff(lvl, 0, c.start_y, c.dx), c.expected) << c.name;
	}

	// Leftwards from the right end.
	level lvl;
	lay_ground(lvl, 0, flat);
	EXPECT_EQ(distance_to_cliff(lvl, 9, 100, -1), 10);

	// Ground that never ends.
	level endless;
	endless.add_solid_rect(-64, 100, 2048, 132, 0, 0, 0);
	EXPECT_EQ(distance_to_cliff(endless, 0, 99, 1), 1000);
}

} // namespace

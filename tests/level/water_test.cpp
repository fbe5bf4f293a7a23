// Tests of water without a window: the node both ways, surface segments, waves, the underwater test,
// currents.
#include "level/water.hpp"

#include <gtest/gtest.h>

#include "objects/level_interface.hpp"
#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

using objects_test::make_node;

namespace
{

// Holds what the cases share: the pause switch and a colour helper. The switch is static on water,
// so it outlives each test; TearDown sets it to true whatever it was before.
class water_test : public ::testing::Test
{
  protected:
	void SetUp() override { water::set_pauses_enabled(false); }
	void TearDown() override { water::set_pauses_enabled(true); }

	// Every call fills the same static array and returns it, so a result holds only until the next
	// call. Pass it straight to add_area, and never use two results side by side.
	static const unsigned char* color(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
	{
		static unsigned char c[4];
		c[0] = r, c[1] = g, c[2] = b, c[3] = a;
		return c;
	}
};

} // namespace

TEST_F(water_test, empty_water)
{
	water w;
	EXPECT_EQ(w.zorder(), 15);
	EXPECT_TRUE(w.areas().empty());
	EXPECT_FALSE(w.is_underwater(rect(0, 0, 10, 10)));
	int vx = 3, vy = 4;
	// The temporary object lives until the end of the full expression, so dereferencing it for the
	// call is fine. With no formulas set, both velocities must come back as they went in.
	w.get_current(*objects_test::test_object_ptr(new objects_test::test_object(
	                  objects_test::make_frame({{"image", "none.png"}, {"w", "4"}, {"h", "4"}}), 0, 0)),
	              &vx, &vy);
	EXPECT_EQ(vx, 3);
	EXPECT_EQ(vy, 4);
	w.add_wave(point(5, 5), 1, 1, 1, 0, 0);
	EXPECT_TRUE(w.areas().empty());
	const zml::node_ptr n = w.write();
	EXPECT_EQ(n->attr("zorder").str(), "15");
	EXPECT_TRUE(n->children().empty());
}

TEST_F(water_test, underwater_by_midpoint_first_area_wins)
{
	// The rect attribute gives inclusive corners, so "50,0,199,99" loads as x 50, width 150.
	// Columns 50 to 99 lie in both areas, which lets the rows check that the earlier one is
	// chosen.
	water w(zml::parse_zml("[water]\n[area]\nrect=\"0,0,99,99\"\ncolor=\"70,0,0,50\"\nobject=\"5\"\n[/area]\n"
	                       "[area]\nrect=\"50,0,199,99\"\nobject=\"6\"\n[/area]\n[/water]\n"));
	struct row {
		rect body;
		bool under;
		int object;
		rect bounds;
	};
	const row rows[] = {
	    {rect(98, 49, 3, 3), true, 5, rect(0, 0, 100, 100)},     // midpoint (99, 50)
	    {rect(99, 49, 3, 3), true, 6, rect(50, 0, 150, 100)},    // midpoint (100, 50): only the second
	    {rect(190, 0, 30, 10), false, 0, rect()},                // midpoint (205, 5)
	    {rect(-20, -20, 41, 41), true, 5, rect(0, 0, 100, 100)}, // half out, middle in
	    {rect(-5, -5, 8, 8), false, 0, rect()},                  // midpoint (-1, -1)
	};
	for (const row& r : rows) {
		// Marker values that no area has: on a miss both outputs must keep them, on a hit both
		// must be overwritten.
		rect bounds(1, 2, 3, 4);
		variant obj(77);
		EXPECT_EQ(w.is_underwater(r.body, &bounds, &obj), r.under) << r.body;
		EXPECT_EQ(bounds, r.under ? r.bounds : rect(1, 2, 3, 4)) << r.body;
		EXPECT_EQ(obj, variant(r.under ? r.object : 77)) << r.body;
		EXPECT_EQ(w.is_underwater(r.body), r.under);
	}
}

TEST_F(water_test, surface_segments_follow_the_solid_top_row)
{
	struct row {
		std::vector<int> solid_columns;
		int width;
		std::vector<std::pair<int, int>> segments;
	};
	// A segment runs up to and including the solid column that ends it, and the next starts one
	// further on: column 4 gives {0, 4} and {5, 9}. A stretch of a single column yields nothing,
	// so with column 8 solid, column 9 is dropped, and width 1 has no segment.
	const row rows[] = {
	    {{}, 10, {{0, 9}}},  {{4}, 10, {{0, 4}, {5, 9}}},
	    {{8}, 10, {{0, 8}}}, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, {}},
	    {{}, 1, {}},         {{0}, 10, {{1, 9}}},
	};
	for (const row& r : rows) {
		level lvl;
		for (int x : r.solid_columns) {
			lvl.set_solid(x, 20, 0, 0, 0);
		}
		water w;
		w.add_area(rect(0, 20, r.width, 30), color(70, 0, 0, 50), variant());
		w.process(lvl);
		EXPECT_EQ(w.areas()[0].surface_segments_, r.segments) << r.solid_columns.size() << " solid";
		// Computed once: later solidity changes do not move them.
		lvl.set_solid(1, 20, 0, 0, 0);
		// For the row without solid columns, computing again would give {0, 1} and {2, 9}, so a
		// recomputation would show up here.
		w.process(lvl);
		EXPECT_EQ(w.areas()[0].surface_segments_, r.segments);
	}
}

TEST_F(water_test, waves_bounce_shrink_and_die)
{
	level lvl;
	water w;
	w.add_area(rect(0, 0, 100, 50), color(70, 0, 0, 50), variant());
	w.add_wave(point(50, 10), 1, 1, 1, 0, 0);
	EXPECT_EQ(w.areas()[0].waves_[0].right_bound, 100) << "no segments yet: the area's own edges";
	w.process(lvl);
	EXPECT_TRUE(w.areas()[0].waves_.empty() == false);
	// Added after process, this wave takes its bounds from the segment {0, 99}, hence 99 rather
	// than 100. One step moves it from 95 to 105, past the bound; the velocity flips but the
	// position is not clamped, and the next step returns it to 95.
	w.add_wave(point(95, 10), 10, 100, 5, 0, 0);
	// Read only before the next process call, which can remove waves; after that the wave is
	// looked up again by index.
	const water::wave& bouncing = w.areas()[0].waves_[1];
	EXPECT_EQ(bouncing.left_bound, 0);
	EXPECT_EQ(bouncing.right_bound, 99);
	w.process(lvl);
	EXPECT_DOUBLE_EQ(w.areas()[0].waves_[1].x, 105);
	EXPECT_DOUBLE_EQ(w.areas()[0].waves_[1].xvelocity, -10);
	w.process(lvl);
	EXPECT_DOUBLE_EQ(w.areas()[0].waves_[1].x, 95);

	// Height 1 dies in the 173rd cycle after it was added.
	water h;
	h.add_area(rect(0, 0, 100, 50), color(70, 0, 0, 50), variant());
	h.process(lvl);
	h.add_wave(point(10, 10), 0, 1, 1, 0, 0);
	h.add_wave(point(10, 10), 0, 0.4, 1, 0, 0);
	h.add_wave(point(10, 10), 0, 100, 3, 0, -1);
	h.process(lvl);
	GTEST_ASSERT_EQ(h.areas()[0].waves_.size(), 2u) << "height 0.4 dies at once";
	h.process(lvl);
	h.process(lvl);
	EXPECT_EQ(h.areas()[0].waves_.size(), 1u) << "length 3 shrinking by 1 dies at 0";
	// Three process calls have already run since the waves were added. The limit of 1000 ends the
	// loop even if the wave never dies.
	int cycles = 3;
	while (!h.areas()[0].waves_.empty() && cycles < 1000) {
		h.process(lvl);
		++cycles;
	}
	EXPECT_EQ(cycles, 173);

	// A point outside every area adds nothing.
	h.add_wave(point(500, 10), 0, 1, 1, 0, 0);
	EXPECT_TRUE(h.areas()[0].waves_.empty());
}

TEST_F(water_test, areas_added_and_removed)
{
	water w;
	w.add_area(rect(0, 0, 10, 10), color(1, 2, 3, 4), variant());
	w.add_area(rect(5, 5, 10, 10), color(1, 2, 3, 4), variant());
	w.add_area(rect(0, 0, 10, 10), color(9, 9, 9, 9), variant());
	// Deletion needs the whole rectangle to match: a height of 11 removes nothing. The exact one
	// removes both equal areas, despite their different colours, and leaves the overlapping one.
	w.delete_area(rect(0, 0, 10, 11));
	EXPECT_EQ(w.areas().size(), 3u);
	w.delete_area(rect(0, 0, 10, 10));
	GTEST_ASSERT_EQ(w.areas().size(), 1u);
	EXPECT_EQ(w.areas()[0].rect_, rect(5, 5, 10, 10));
}

TEST_F(water_test, currents_from_formulas)
{
	auto obj = objects_test::test_object_ptr(new objects_test::test_object(
	    objects_test::make_frame({{"image", "none.png"}, {"w", "4"}, {"h", "4"}}), 0, 0));
	struct row {
		const char* x;
		const char* y;
		int vx, vy;
	};
	// Fractions are cut toward zero, so 2.5 gives 2 and -2.5 gives -2. An empty formula and one
	// yielding null both add nothing.
	const row rows[] = {
	    {"10", "", 10, 0}, {"2.5", "-2.5", 2, -2}, {"", "", 0, 0}, {"3 * 4", "null()", 12, 0}};
	for (const row& r : rows) {
		water w(make_node("water", {{"current_x_formula", r.x}, {"current_y_formula", r.y}}));
		int vx = 0, vy = 0;
		w.get_current(*obj, &vx, &vy);
		EXPECT_EQ(vx, r.vx) << r.x;
		EXPECT_EQ(vy, r.vy) << r.y;
		// Starting from 1 shows that the current is added to the velocity, not assigned: "10"
		// gives 11. Either output may be null.
		int only_x = 1;
		w.get_current(*obj, &only_x, nullptr);
		EXPECT_EQ(only_x, 1 + r.vx);
	}
}

TEST_F(water_test, node_round_trip)
{
	const zml::node_ptr n = zml::parse_zml(
	    "[water]\nzorder=\"7\"\ncurrent_x_formula=\"10\"\n"
	    "[area]\nrect=\"0,0,99,49\"\ncolor=\"70, 300 ,-1\"\n[/area]\n"
	    "[area]\nrect=\"10,20,30,40\"\ncolor=\"1,2,3,4,5\"\nobject=\"[1, 2]\"\n[/area]\n[/water]\n");
	water w(n);
	EXPECT_EQ(w.zorder(), 7);
	GTEST_ASSERT_EQ(w.areas().size(), 2u);
	EXPECT_EQ(w.areas()[0].rect_, rect(0, 0, 100, 50));
	// Each channel wraps to a byte: 300 becomes 44 and -1 becomes 255. A missing fourth value is
	// 0, and a fifth is dropped, as the second area shows.
	const unsigned char first[4] = {70, 44, 255, 0};
	EXPECT_TRUE(std::equal(first, first + 4, w.areas()[0].color_));
	const zml::node_ptr out = w.write();
	EXPECT_EQ(out->attr("zorder").str(), "7");
	EXPECT_EQ(out->attr("current_x_formula").str(), "10");
	EXPECT_FALSE(out->has_attr("current_y_formula"));
	GTEST_ASSERT_EQ(out->children().size(), 2u);
	EXPECT_EQ(out->children()[0]->attr("rect").str(), "0,0,99,49");
	EXPECT_EQ(out->children()[0]->attr("color").str(), "70,44,255,0");
	EXPECT_EQ(out->children()[0]->attr("object").str(), "null()");
	EXPECT_EQ(out->children()[1]->attr("color").str(), "1,2,3,4");
	water back(out);
	// Comparing the two written texts avoids fixing how a list is formatted; the element count
	// then proves it was read back as a list.
	EXPECT_EQ(back.write()->children()[1]->attr("object").str(), out->children()[1]->attr("object").str());
	EXPECT_EQ(back.areas()[1].obj_.num_elements(), 2u);
	EXPECT_EQ(back.areas()[1].rect_, rect(10, 20, 21, 21));
	EXPECT_EQ(back.write()->attr("current_x_formula").str(), "10");
}

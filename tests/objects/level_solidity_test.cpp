// Tests of the level's solidity grids: pixel writes, damage rule, whole cells, rectangles and queries.
#include "objects/level_interface.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <tuple>

#include "core/utils.hpp"

namespace
{

struct outs {
	int friction = -100, traction = -100, damage = -100;
};

TEST(level_solidity, pixels_map_to_cells_in_every_direction)
{
	const struct {
		int x, y;
		point cell;
	} cases[] = {
	    {0, 0, point(0, 0)},    {31, 31, point(0, 0)},  {32, 0, point(1, 0)},   {-1, -1, point(-1, -1)},
	    {-32, 0, point(-1, 0)}, {-33, 5, point(-2, 0)}, {5, -64, point(0, -2)}, {-65, -65, point(-3, -3)},
	};
	for (const auto& c : cases) {
		level lvl;
		lvl.set_solid(c.x, c.y, 1, 2, 3);
		EXPECT_NE(lvl.solid_grid().find(c.cell), nullptr) << c.x << "," << c.y;
		EXPECT_EQ(lvl.solid_grid().num_cells(), 1);
		EXPECT_TRUE(lvl.solid(c.x, c.y));
		EXPECT_FALSE(lvl.solid(c.x + 1, c.y));
		EXPECT_FALSE(lvl.solid(c.x, c.y - 1));
	}
	level lvl;
	lvl.set_solid(-1, -1, 0, 0, 0);
	EXPECT_TRUE(lvl.solid_grid().find(point(-1, -1))->bitmap.test(31 + 31 * 32));
	lvl.set_solid(-32, 0, 0, 0, 0);
	EXPECT_TRUE(lvl.solid_grid().find(point(-1, 0))->bitmap.test(0));
}

TEST(level_solidity, damage_keeps_the_smallest_but_a_negative_is_replaced)
{
	const struct {
		std::vector<int> writes;
		int expected;
	} cases[] = {
	    {{5, 3, 7}, 3}, {{7}, 7}, {{3, -2}, -2}, {{3, -2, 9}, 9}, {{0, 4}, 0},
	};
	for (const auto& c : cases) {
		level lvl;
		for (int d : c.writes) {
			lvl.set_solid(1, 1, 0, 0, d);
		}
		EXPECT_EQ(lvl.solid_grid().find(point(0, 0))->damage, c.expected);
	}
}

TEST(level_solidity, outputs_carry_the_cell_values_only_on_a_hit)
{
	level lvl;
	lvl.set_solid(10, 10, 40, 50, 6);
	lvl.set_solid(11, 10, 41, 51, 8); // the cell keeps the last friction and traction
	outs o;
	EXPECT_TRUE(lvl.solid(10, 10, &o.friction, &o.traction, &o.damage));
	EXPECT_EQ(o.friction, 41);
	EXPECT_EQ(o.traction, 51);
	EXPECT_EQ(o.damage, 6);

	outs untouched;
	EXPECT_FALSE(lvl.solid(12, 10, &untouched.friction, &untouched.traction, &untouched.damage));
	EXPECT_EQ(untouched.friction, -100);
	EXPECT_EQ(untouched.damage, -100);
}

TEST(level_solidity, clearing_pixels)
{
	level lvl;
	lvl.add_solid_rect(0, 0, 32, 32, 7, 8, 2);
	lvl.set_solid_area(rect(3, 4, 1, 1), false);
	const tile_solid_info* cell = lvl.solid_grid().find(point(0, 0));
	GTEST_ASSERT_NE(cell, nullptr);
	EXPECT_FALSE(cell->all_solid);
	EXPECT_EQ(cell->bitmap.count(), 1023u);
	EXPECT_FALSE(lvl.solid(3, 4));
	EXPECT_TRUE(lvl.solid(4, 4));
	EXPECT_EQ(cell->friction, 7);

	// Clearing where no cell was makes an empty cell: nothing is solid, but
	// the quick test now sees a cell.
	level empty;
	const rect far(200, 200, 4, 4);
	EXPECT_FALSE(empty.may_be_solid_in_rect(far));
	empty.set_solid_area(rect(201, 201, 1, 1), false);
	EXPECT_FALSE(empty.solid(201, 201));
	EXPECT_TRUE(empty.may_be_solid_in_rect(far));
	EXPECT_FALSE(empty.solid_in_rect(far));
	EXPECT_EQ(empty.solid_grid().find(point(6, 6))->damage, 0);
}

TEST(level_solidity, set_solid_area_zeroes_values)
{
	level lvl;
	lvl.set_solid(5, 5, 30, 40, 9);
	lvl.set_solid_area(rect(0, 0, 2, 2), false);
	const tile_solid_info* cell = lvl.solid_grid().find(point(0, 0));
	EXPECT_EQ(cell->damage, 0);
	EXPECT_EQ(cell->friction, 30);
	EXPECT_TRUE(lvl.solid(5, 5));

	lvl.set_solid_area(rect(30, 0, 4, 1), true);
	EXPECT_TRUE(lvl.solid(30, 0));
	EXPECT_TRUE(lvl.solid(33, 0));
	EXPECT_FALSE(lvl.solid(34, 0));
	EXPECT_EQ(lvl.solid_grid().find(point(0, 0))->friction, 0);
	EXPECT_EQ(lvl.solid_grid().find(point(1, 0))->damage, 0);
}

TEST(level_solidity, solid_rects_use_whole_cells_when_aligned)
{
	level aligned;
	aligned.add_solid_rect(0, 0, 64, 32, 5, 6, 1);
	EXPECT_EQ(aligned.solid_grid().num_cells(), 2);
	for (const point& c : {point(0, 0), point(1, 0)}) {
		const tile_solid_info* cell = aligned.solid_grid().find(c);
		EXPECT_TRUE(cell->all_solid);
		EXPECT_TRUE(cell->bitmap.none());
		EXPECT_EQ(cell->friction, 5);
		EXPECT_EQ(cell->damage, 1);
	}
	EXPECT_TRUE(aligned.solid(63, 31));
	EXPECT_FALSE(aligned.solid(64, 31));

	level unaligned;
	unaligned.add_solid_rect(0, 0, 63, 32, 5, 6, 1);
	EXPECT_FALSE(unaligned.solid_grid().find(point(0, 0))->all_solid);
	EXPECT_EQ(unaligned.solid_grid().find(point(0, 0))->bitmap.count() +
	              unaligned.solid_grid().find(point(1, 0))->bitmap.count(),
	          63u * 32u);
	EXPECT_FALSE(unaligned.solid(63, 0));

	level negative;
	negative.add_solid_rect(-64, -32, 0, 0, 1, 1, 0);
	EXPECT_TRUE(negative.solid(-64, -32));
	EXPECT_TRUE(negative.solid(-1, -1));
	EXPECT_FALSE(negative.solid(0, -1));
	EXPECT_EQ(negative.solid_grid().num_cells(), 2);

	level empty;
	empty.add_solid_rect(10, 10, 10, 20, 1, 1, 1);
	empty.add_solid_rect(0, 0, -32, 32, 1, 1, 1);
	EXPECT_EQ(empty.solid_grid().num_cells(), 0);
}

TEST(level_solidity, standable_pixels_are_not_solid)
{
	level lvl;
	lvl.set_standable(3, 3, 11, 12, 13);
	lvl.set_solid(4, 3, 21, 22, 23);
	outs o;
	EXPECT_FALSE(lvl.solid(3, 3));
	EXPECT_TRUE(lvl.standable(3, 3, &o.friction, &o.traction, &o.damage));
	EXPECT_EQ(o.friction, 11);
	EXPECT_EQ(o.traction, 12);
	EXPECT_EQ(o.damage, 13);
	EXPECT_TRUE(lvl.standable(4, 3, &o.friction));
	EXPECT_EQ(o.friction, 21);
	EXPECT_TRUE(lvl.standable_in_rect(rect(0, 0, 4, 4)));
	EXPECT_FALSE(lvl.solid_in_rect(rect(0, 0, 4, 4)));
	EXPECT_TRUE(lvl.solid_in_rect(rect(0, 0, 5, 4)));
	// Only the solid grid counts for the quick test.
	EXPECT_FALSE(level().may_be_solid_in_rect(rect(0, 0, 32, 32)));
}

TEST(level_solidity, quick_test_spans_the_cells_under_the_rect)
{
	level lvl;
	lvl.set_solid(64, 64, 0, 0, 0); // cell (2, 2)
	const struct {
		rect r;
		bool expected;
	} cases[] = {
	    {rect(64, 64, 1, 1), true},
	    {rect(95, 95, 1, 1), true},
	    {rect(40, 40, 25, 25), true},
	    {rect(40, 40, 24, 24), false},
	    {rect(96, 64, 10, 10), false},
	    {rect(64, 64, 0, 0), false}, // width 0 at a cell edge covers no column
	    {rect(65, 65, 0, 0), true},
	    {rect(-10, -10, 200, 200), true},
	    {rect(-100, -100, 50, 50), false},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(lvl.may_be_solid_in_rect(c.r), c.expected) << c.r;
	}
}

// An unaligned rectangle fills whole cells at once and the cells its edges cut
// pixel by pixel; the grid must come out as filling every pixel one by one
// does, over a level that already has solidity of its own in some cells.
TEST(level_solidity, unaligned_solid_rects_fill_as_pixel_by_pixel_does)
{
	const struct {
		int x1, y1, x2, y2;
	} cases[] = {
	    {1, 0, 200, 130},     // one edge off the grid
	    {0, 0, 95, 64},       // the right edge off the grid only
	    {3, 5, 9, 7},         // inside one cell
	    {31, 31, 33, 33},     // four cells, one pixel each
	    {-40, -70, 10, 3},    // across the negative cells
	    {-33, 7, -31, 100},   // a thin column across a cell edge
	    {5, 0, 6, 256},       // one pixel wide, many cells high
	    {0, 31, 320, 32},     // one pixel high, many cells wide
	    {-100, -100, -1, -1}, // ending just before the origin
	};
	for (const auto& c : cases) {
		level filled, reference;
		for (level* lvl : {&filled, &reference}) {
			// Solidity already there: a pixel of another cell, and an aligned
			// cell with other values where the rectangle may overlap it.
			lvl->set_solid(c.x1 + 40, c.y1, 9, 9, 9);
			lvl->add_solid_rect(-32, -32, 32, 32, 7, 8, 2);
		}
		filled.add_solid_rect(c.x1, c.y1, c.x2, c.y2, 50, 60, 4);
		for (int y = c.y1; y < c.y2; ++y) {
			for (int x = c.x1; x < c.x2; ++x) {
				reference.set_solid(x, y, 50, 60, 4);
			}
		}
		EXPECT_EQ(filled.solid_grid().num_cells(), reference.solid_grid().num_cells());
		for (int row = floor_div(c.y1, 32) - 2; row <= floor_div(c.y2, 32) + 2; ++row) {
			for (int col = floor_div(c.x1, 32) - 2; col <= floor_div(c.x2, 32) + 3; ++col) {
				const tile_solid_info* a = filled.solid_grid().find(point(col, row));
				const tile_solid_info* b = reference.solid_grid().find(point(col, row));
				GTEST_ASSERT_EQ(a == nullptr, b == nullptr)
				    << c.x1 << "," << c.y1 << " cell " << col << "," << row;
				if (a) {
					EXPECT_EQ(a->bitmap, b->bitmap) << c.x1 << "," << c.y1 << " cell " << col << "," << row;
					EXPECT_EQ(a->all_solid, b->all_solid)
					    << c.x1 << "," << c.y1 << " cell " << col << "," << row;
					EXPECT_EQ(std::make_tuple(a->friction, a->traction, a->damage),
					          std::make_tuple(b->friction, b->traction, b->damage))
					    << c.x1 << "," << c.y1 << " cell " << col << "," << row;
				}
			}
		}
	}
}

// A large unaligned rectangle: its inner cells whole, its edges to the pixel.
TEST(level_solidity, a_huge_unaligned_solid_rect_fills_its_inner_cells_whole)
{
	level lvl;
	lvl.add_solid_rect(1, 0, 9999, 9999, 3, 4, 0);
	const tile_solid_info* inner = lvl.solid_grid().find(point(5, 5));
	GTEST_ASSERT_NE(inner, nullptr);
	EXPECT_TRUE(inner->bitmap.all());
	EXPECT_FALSE(lvl.solid(0, 5000));
	EXPECT_TRUE(lvl.solid(1, 5000));
	EXPECT_TRUE(lvl.solid(9998, 9998));
	EXPECT_FALSE(lvl.solid(9999, 9998));
	EXPECT_FALSE(lvl.solid(5000, 9999));
	EXPECT_EQ(lvl.solid_grid().num_cells(), 313 * 313);
}

} // namespace

namespace
{

// A rectangle query looks at the cells held under it, so that one as wide as int answers as fast as a
// small one, and finds a pixel wherever it lies.
TEST(level_solidity, rect_queries_answer_over_any_rectangle)
{
	level lvl;
	lvl.set_solid(5, 5, 1, 2, 3);
	lvl.set_standable(100, 3, 4, 5, 6);
	lvl.add_solid_rect(-64, 0, -32, 32, 7, 8, 9); // one whole cell
	lvl.set_solid(-1000000, -1000000, 0, 0, 0);
	lvl.set_solid_area(rect(1000, 1000, 1, 1), false); // a cell that holds nothing
	const struct {
		rect r;
		bool solid, standable;
	} cases[] = {
	    {rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), true, true},
	    {rect(0, 0, INT_MAX, INT_MAX), true, true},
	    {rect(6, 0, INT_MAX, 5), false, true},
	    {rect(6, 6, INT_MAX, INT_MAX), false, false},
	    {rect(INT_MAX - 1, INT_MAX - 1, 1, 1), false, false},
	    {rect(5, 5, 1, 1), true, true},
	    {rect(4, 4, 1, 1), false, false},
	    {rect(0, 6, 32, 26), false, false},
	    {rect(-64, 0, 1, 1), true, true},
	    {rect(-33, 31, 1, 1), true, true},
	    {rect(-32, 0, 5, 32), false, false},
	    // ending on the edge of the whole solid cell: just left of it, just above it, and one pixel in
	    {rect(-96, 0, 32, 32), false, false},
	    {rect(-70, -32, 6, 32), false, false},
	    {rect(-64, -32, 32, 32), false, false},
	    {rect(-95, 31, 32, 1), true, true},
	    {rect(-1000000, -1000000, 1, 1), true, true},
	    {rect(-999999, -1000000, 31, 32), false, false},
	    {rect(5, 5, 0, 10), false, false},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(lvl.solid_in_rect(c.r), c.solid) << c.r.to_string();
		EXPECT_EQ(lvl.standable_in_rect(c.r), c.standable) << c.r.to_string();
	}
	outs o;
	EXPECT_TRUE(lvl.solid_in_rect(rect(-100, 0, 90, 1), &o.friction, &o.traction, &o.damage));
	EXPECT_EQ(std::make_tuple(o.friction, o.traction, o.damage), std::make_tuple(7, 8, 9));
	EXPECT_TRUE(lvl.standable_in_rect(rect(6, 0, INT_MAX, 5), &o.friction, &o.traction, &o.damage));
	EXPECT_EQ(std::make_tuple(o.friction, o.traction, o.damage), std::make_tuple(4, 5, 6));
}

// set_solid writes what lies in the level and the margin around it, whole cells at once: its cells
// follow the level, not the numbers given.
TEST(level_solidity, set_solid_area_is_held_to_the_level)
{
	level lvl;
	lvl.set_boundaries(rect(0, 0, 800, 600));
	const int m = level::solid_rect_margin;
	lvl.set_solid_area(rect(-5000, -5000, 10000, 10000), true);
	EXPECT_EQ(lvl.solid_grid().num_cells(), ((800 + 2 * m) / 32) * ((600 + 2 * m + 31) / 32));
	EXPECT_TRUE(lvl.solid(-m, -m));
	EXPECT_TRUE(lvl.solid(800 + m - 1, 600 + m - 1));
	EXPECT_FALSE(lvl.solid(-m - 1, 0));
	EXPECT_FALSE(lvl.solid(0, 600 + m));
	lvl.set_solid_area(rect(0, 0, 64, 32), false);
	lvl.set_solid_area(rect(INT_MIN, 100, INT_MAX, 1), false);
	EXPECT_FALSE(lvl.solid(0, 0));
	EXPECT_FALSE(lvl.solid(63, 31));
	EXPECT_TRUE(lvl.solid(64, 0));
	EXPECT_FALSE(lvl.solid(-m, 100));
	EXPECT_FALSE(lvl.solid(-2, 100));
	EXPECT_TRUE(lvl.solid(-1, 100)); // the rect ends before it
	EXPECT_TRUE(lvl.solid(0, 100));
	EXPECT_TRUE(lvl.solid(-1, 101));
	EXPECT_EQ(lvl.solid_grid().find(point(0, 0))->bitmap.count(), 0u);

	level far;
	far.set_boundaries(rect(0, 0, 800, 600));
	far.set_solid_area(rect(INT_MIN, INT_MIN, INT_MAX, 1000), true);
	EXPECT_EQ(far.solid_grid().num_cells(), 0);
}

} // namespace

// Tests of the level's sparse solidity grid: cells in every direction at the cost of what it holds, erasing,
// copying and merging.
#include "objects/level_solid_map.hpp"

#include <gtest/gtest.h>

namespace
{

TEST(level_solid_map, cells_exist_only_once_made)
{
	level_solid_map grid;
	EXPECT_EQ(grid.find(point(-1, -1)), nullptr);
	EXPECT_EQ(grid.num_cells(), 0);

	const point positions[] = {point(-1, -1), point(5, 0), point(0, -7), point(-3, 4),
	                           point(100000, -100000)};
	for (const point& p : positions) {
		tile_solid_info& cell = grid.insert_or_find(p);
		EXPECT_FALSE(cell.all_solid);
		EXPECT_TRUE(cell.bitmap.none());
		EXPECT_EQ(cell.friction, 0);
		EXPECT_EQ(cell.traction, 0);
		EXPECT_EQ(cell.damage, -1);
		cell.friction = p.x + p.y;
	}
	EXPECT_EQ(grid.num_cells(), 5);
	for (const point& p : positions) {
		const tile_solid_info* cell = grid.find(p);
		GTEST_ASSERT_NE(cell, nullptr);
		EXPECT_EQ(cell->friction, p.x + p.y);
		EXPECT_EQ(&grid.insert_or_find(p), cell);
	}
	// Neighbours of made cells, in all four quadrants, do not exist.
	for (const point& p :
	     {point(4, 0), point(-2, -1), point(-1, -2), point(0, 0), point(-3, 3), point(1, -7)}) {
		EXPECT_EQ(grid.find(p), nullptr) << p.x << "," << p.y;
	}
}

TEST(level_solid_map, erase_and_clear)
{
	level_solid_map grid;
	grid.insert_or_find(point(2, 2)).all_solid = true;
	grid.insert_or_find(point(-2, 2));
	grid.erase(point(2, 2));
	EXPECT_EQ(grid.find(point(2, 2)), nullptr);
	EXPECT_NE(grid.find(point(-2, 2)), nullptr);

	// Erasing where nothing was leaves nothing there.
	grid.erase(point(-9, -9));
	EXPECT_EQ(grid.find(point(-9, -9)), nullptr);
	EXPECT_EQ(grid.num_cells(), 1);

	grid.clear();
	EXPECT_EQ(grid.num_cells(), 0);
	EXPECT_EQ(grid.find(point(-2, 2)), nullptr);
	// A cleared grid is usable again.
	grid.insert_or_find(point(-2, 2)).damage = 3;
	EXPECT_EQ(grid.find(point(-2, 2))->damage, 3);
}

TEST(level_solid_map, copies_start_empty)
{
	level_solid_map grid;
	grid.insert_or_find(point(1, 1)).all_solid = true;
	grid.insert_or_find(point(-1, -1));
	level_solid_map copy(grid);
	EXPECT_EQ(copy.num_cells(), 0);
	EXPECT_EQ(grid.num_cells(), 2);
	EXPECT_TRUE(grid.find(point(1, 1))->all_solid);
}

TEST(level_solid_map, merge_places_cells_at_the_offset)
{
	level_solid_map source;
	tile_solid_info& cell = source.insert_or_find(point(-2, 3));
	cell.bitmap.set(7);
	cell.friction = 20;
	level_solid_map target;
	target.merge(source, 10, -4);

	const tile_solid_info* merged = target.find(point(8, -1));
	GTEST_ASSERT_NE(merged, nullptr);
	EXPECT_TRUE(merged->bitmap.test(7));
	EXPECT_EQ(merged->bitmap.count(), 1u);
	EXPECT_EQ(merged->friction, 20);
	// Only the cells the source holds are made, in every quadrant: its empty
	// places, however far out, cost nothing.
	EXPECT_EQ(target.find(point(9, -1)), nullptr);
	EXPECT_EQ(target.num_cells(), 1);

	level_solid_map scattered;
	const point far[] = {point(2, -1), point(-1, -2), point(-(1 << 25), -(1 << 25)), point(1 << 25, 3)};
	for (const point& p : far) {
		scattered.insert_or_find(p);
	}
	level_solid_map target2;
	target2.merge(scattered, 1, 1);
	for (const point& p : far) {
		EXPECT_NE(target2.find(point(p.x + 1, p.y + 1)), nullptr) << p.x << "," << p.y;
	}
	EXPECT_EQ(target2.num_cells(), 4);
	EXPECT_LE(target2.num_chunks(), 4u);
}

// The grid costs what it holds: cells far from the origin, in every
// direction, take one block of cells each, not the rows and columns out to them.
TEST(level_solid_map, far_cells_cost_no_more_than_near_ones)
{
	level_solid_map grid;
	const int far = 1 << 26;
	const point cells[] = {point(0, -far), point(-far, -far), point(far - 1, far - 1), point(-far, 0),
	                       point(far - 1, -1)};
	for (const point& p : cells) {
		grid.insert_or_find(p).friction = 7;
	}
	EXPECT_EQ(grid.num_cells(), 5);
	EXPECT_EQ(grid.num_chunks(), 5u);
	for (const point& p : cells) {
		GTEST_ASSERT_NE(grid.find(p), nullptr) << p.x << "," << p.y;
		EXPECT_EQ(grid.find(p)->friction, 7);
		// Their neighbours, in the same block or the next, hold nothing.
		EXPECT_EQ(grid.find(point(p.x ^ 1, p.y)), nullptr) << p.x << "," << p.y;
		EXPECT_EQ(grid.find(point(p.x, p.y + (p.y < 0 ? 1 : -1) * 16)), nullptr) << p.x << "," << p.y;
	}
	// Erasing where nothing was makes nothing.
	grid.erase(point(12345, -54321));
	EXPECT_EQ(grid.num_chunks(), 5u);
	grid.clear();
	EXPECT_EQ(grid.num_chunks(), 0u);
	EXPECT_EQ(grid.find(point(0, -far)), nullptr);
}

TEST(level_solid_map, merge_combines_values)
{
	const struct {
		const char* name;
		bool dst_all, src_all;
		int dst_damage, src_damage;
		bool expect_all;
		int expect_damage;
		std::size_t expect_bits;
	} cases[] = {
	    {"bits ored", false, false, -1, 4, false, 4, 2},
	    {"all solid source keeps the bitmap", false, true, 6, -1, true, 6, 1},
	    {"all solid destination keeps the bitmap", true, false, 2, 9, true, 9, 1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		level_solid_map src, dst;
		tile_solid_info& s = src.insert_or_find(point(0, 0));
		s.all_solid = c.src_all;
		s.damage = c.src_damage;
		s.friction = 5;
		s.traction = 1;
		s.bitmap.set(1);
		tile_solid_info& d = dst.insert_or_find(point(0, 0));
		d.all_solid = c.dst_all;
		d.damage = c.dst_damage;
		d.friction = 3;
		d.traction = 8;
		d.bitmap.set(2);
		dst.merge(src, 0, 0);
		const tile_solid_info* m = dst.find(point(0, 0));
		EXPECT_EQ(m->all_solid, c.expect_all);
		EXPECT_EQ(m->damage, c.expect_damage);
		EXPECT_EQ(m->bitmap.count(), c.expect_bits);
		EXPECT_TRUE(m->bitmap.test(2));
		EXPECT_EQ(m->friction, 5);
		EXPECT_EQ(m->traction, 8);
	}
}

} // namespace

// Tests of the solidity tests: objects against the level and each other, standing points, free areas,
// placement.
#include "objects/collision_utils.hpp"

#include <gtest/gtest.h>

#include "objects/level_interface.hpp"
#include "support/objects_test_support.hpp"

using objects_test::box_frame;
using objects_test::make_frame;
using objects_test::make_node;
using objects_test::test_object;
using objects_test::test_object_ptr;

namespace
{

// A solid box (x, y, w, h in image pixels, so doubled) without legs.
const_solid_info_ptr box_shape(int x, int y, int w, int h)
{
	return solid_info::create(
	    make_node("a", {{"solid_area", rect(x, y, w, h).to_string()}, {"solid_shape", "rect"}}));
}

test_object_ptr solid_object(int x, int y, const_solid_info_ptr shape, bool face_right = true,
                             std::uint32_t strong = 1, std::uint32_t weak = 1)
{
	test_object_ptr e(new test_object(box_frame(), x, y, face_right));
	e->set_solid_shape(shape);
	e->set_solid_dimensions(strong, weak);
	return e;
}

TEST(collision, objects_without_solidity_never_collide)
{
	level lvl;
	lvl.add_solid_rect(0, 0, 320, 320, 0, 0, 0);
	test_object_ptr ghost(new test_object(box_frame(), 10, 10));
	test_object_ptr other = solid_object(10, 10, box_shape(0, 0, 20, 20));
	lvl.add_character(other);
	for (MOVE_DIRECTION d : {MOVE_LEFT, MOVE_RIGHT, MOVE_UP, MOVE_DOWN, MOVE_NONE}) {
		EXPECT_FALSE(entity_collides(lvl, *ghost, d));
		EXPECT_FALSE(entity_collides_with_level(lvl, *ghost, d));
	}
	EXPECT_TRUE(place_entity_in_level(lvl, *ghost));
	EXPECT_EQ(ghost->x(), 10);
	EXPECT_EQ(entity_collides_with_level_count(lvl, *ghost, MOVE_NONE), 0);
}

TEST(collision, level_tests_use_the_side_list_of_the_direction)
{
	level lvl;
	lvl.set_solid_area(rect(100, 0, 1, 200), true); // a wall at x = 100
	// A 10 by 10 body in the left half of a 40 wide frame: object pixels 0..9.
	const struct {
		const char* name;
		bool face_right;
		int x;
		bool right, left, none;
	} cases[] = {
	    // Facing right: the mask spans x .. x + 9.
	    {"right, touching", true, 91, true, false, true},
	    {"right, clear", true, 90, false, false, false},
	    {"right, wall at the left edge", true, 100, false, true, true},
	    // Facing left the mask is mirrored into x + 30 .. x + 39.
	    {"left, touching", false, 61, true, false, true},
	    {"left, clear", false, 60, false, false, false},
	    {"left, wall at the left edge", false, 70, false, true, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		test_object_ptr e = solid_object(c.x, 50, box_shape(0, 0, 5, 5), c.face_right);
		EXPECT_EQ(entity_collides_with_level(lvl, *e, MOVE_RIGHT), c.right);
		EXPECT_EQ(entity_collides_with_level(lvl, *e, MOVE_LEFT), c.left);
		EXPECT_EQ(entity_collides_with_level(lvl, *e, MOVE_NONE), c.none);
		EXPECT_EQ(entity_collides(lvl, *e, MOVE_NONE), c.none);
		// The top row reaches the wall column too.
		EXPECT_EQ(entity_collides_with_level(lvl, *e, MOVE_UP), c.none);
		EXPECT_EQ(entity_collides_with_level_count(lvl, *e, MOVE_NONE), c.none ? 10 : 0);
	}

	// The record gets the values of the cell hit.
	level floor;
	floor.add_solid_rect(0, 100, 64, 132, 70, 80, 3);
	test_object_ptr e = solid_object(0, 61, box_shape(0, 0, 5, 20));
	collision_info info;
	EXPECT_TRUE(entity_collides(floor, *e, MOVE_DOWN, &info));
	EXPECT_EQ(info.friction, 70);
	EXPECT_EQ(info.traction, 80);
	EXPECT_EQ(info.damage, 3);
	EXPECT_FALSE(info.collide_with);
	EXPECT_FALSE(entity_collides(floor, *e, MOVE_UP));
}

TEST(collision, objects_collide_by_dimensions)
{
	const struct {
		const char* name;
		std::uint32_t a_strong, a_weak, b_strong, b_weak;
		bool collide;
	} cases[] = {
	    {"same strong dimension", 1, 1, 1, 1, true}, {"different dimensions", 1, 1, 2, 2, false},
	    {"both only weak", 0, 4, 0, 4, false},       {"strong meets weak", 4, 4, 0, 4, true},
	    {"weak meets strong", 0, 4, 4, 4, true},     {"no dimensions", 0, 0, 1, 1, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		level lvl;
		test_object_ptr a = solid_object(0, 0, box_shape(0, 0, 10, 10), true, c.a_strong, c.a_weak);
		test_object_ptr b = solid_object(15, 0, box_shape(0, 0, 10, 10), true, c.b_strong, c.b_weak);
		lvl.add_character(a);
		lvl.add_character(b);
		EXPECT_EQ(entity_collides_with_entity(*a, *b), c.collide);
		EXPECT_EQ(entity_collides_with_entity(*b, *a), c.collide);
		collision_info info;
		EXPECT_EQ(entity_collides(lvl, *a, MOVE_NONE, &info), c.collide);
		if (c.collide) {
			EXPECT_EQ(info.collide_with, b);
			GTEST_ASSERT_NE(info.area, nullptr);
			EXPECT_EQ(info.area, a->cached_solid()->solid()[0].get());
			EXPECT_EQ(info.collide_with_area, b->cached_solid()->solid()[0].get());
		}
	}
}

TEST(collision, object_overlap_needs_solid_pixels_and_a_live_other)
{
	// Rectangles overlap, but legs leave the bottom corners empty.
	test_object_ptr a = solid_object(0, 0, solid_info::create(make_node("a", {{"solid_area", "0,0,9,9"}})));
	test_object_ptr b = solid_object(19, 19, box_shape(0, 0, 1, 1));
	ASSERT_TRUE(rects_intersect(a->solid_rect(), b->solid_rect()));
	EXPECT_FALSE(entity_collides_with_entity(*a, *b));
	b->set_pos(10, 17);
	EXPECT_TRUE(entity_collides_with_entity(*a, *b));
	b->set_destroyed(true);
	EXPECT_FALSE(entity_collides_with_entity(*a, *b));

	// Mirroring applies to both objects.
	test_object_ptr left = solid_object(0, 0, box_shape(0, 0, 5, 5), false);  // mask at 30..39
	test_object_ptr probe = solid_object(35, 0, box_shape(0, 0, 1, 1), true); // 35..36
	EXPECT_TRUE(entity_collides_with_entity(*left, *probe));
	probe->set_pos(20, 0);
	EXPECT_FALSE(entity_collides_with_entity(*left, *probe));
}

// A left-facing object's mask is mirrored in its frame: its first and last
// columns are solid, the columns just outside them are not, against the level,
// against another object and for standing on it.
TEST(collision, the_edge_columns_of_a_left_facing_mask)
{
	// A 5 by 5 box drawn 10 by 10 at the left of the 40 wide frame: mirrored
	// from an object at x = 200 it covers level columns 230 to 239.
	const struct {
		const char* name;
		int column;
		bool solid;
	} cases[] = {
	    {"just outside the first column", 229, false},
	    {"the first column", 230, true},
	    {"the last column", 239, true},
	    {"just outside the last column", 240, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		test_object_ptr block = solid_object(200, 0, box_shape(0, 0, 5, 5), false);

		level walls;
		walls.set_solid_area(rect(c.column, 0, 1, 200), true);
		EXPECT_EQ(entity_collides_with_level(walls, *block, MOVE_NONE), c.solid);
		EXPECT_EQ(entity_collides_with_level_count(walls, *block, MOVE_NONE) > 0, c.solid);

		// A one-pixel probe (its 2 by 2 square placed at the column).
		const int probe_x = c.column < 235 ? c.column - 1 : c.column;
		test_object_ptr probe = solid_object(probe_x, 0, box_shape(0, 0, 1, 1));
		level lvl;
		lvl.add_character(block);
		EXPECT_EQ(entity_collides_with_entity(*block, *probe), c.solid);
		EXPECT_EQ(entity_collides_with_entity(*probe, *block), c.solid);

		test_object_ptr standing = solid_object(0, 100, box_shape(0, 0, 1, 1));
		collision_info info;
		EXPECT_EQ(point_standable(lvl, *standing, c.column, 9, &info, SOLID_ONLY), c.solid);
		EXPECT_EQ(info.collide_with == block, c.solid);
		EXPECT_FALSE(point_standable(lvl, *standing, c.column, 10, nullptr, SOLID_ONLY));
	}
}

TEST(collision, image_collisions_skip_the_level_but_not_objects)
{
	level lvl;
	lvl.add_solid_rect(0, 0, 64, 64, 0, 0, 0);
	test_object_ptr e = solid_object(0, 0, box_shape(0, 0, 5, 5));
	EXPECT_TRUE(entity_collides(lvl, *e, MOVE_NONE));
	e->set_image_collisions(true);
	EXPECT_FALSE(entity_collides(lvl, *e, MOVE_NONE));
	test_object_ptr other = solid_object(5, 5, box_shape(0, 0, 5, 5));
	lvl.add_character(other);
	EXPECT_TRUE(entity_collides(lvl, *e, MOVE_NONE));
}

TEST(collision, standing_on_the_level)
{
	level lvl;
	lvl.set_standable(10, 10, 11, 12, 13);
	lvl.set_solid(20, 10, 21, 22, 23);
	test_object_ptr e = solid_object(0, 0, box_shape(0, 0, 1, 1));
	const struct {
		int x;
		ALLOW_PLATFORM mode;
		bool standable, platform;
		int friction;
	} cases[] = {
	    {10, SOLID_AND_PLATFORMS, true, true, 11},  {10, SOLID_ONLY, false, false, 0},
	    {20, SOLID_AND_PLATFORMS, true, false, 21}, {20, SOLID_ONLY, true, false, 21},
	    {30, SOLID_AND_PLATFORMS, false, false, 0},
	};
	for (const auto& c : cases) {
		collision_info info;
		EXPECT_EQ(point_standable(lvl, *e, c.x, 10, &info, c.mode), c.standable) << c.x;
		EXPECT_EQ(info.platform, c.platform) << c.x;
		EXPECT_EQ(info.friction, c.friction) << c.x;
	}
	EXPECT_TRUE(point_standable(lvl, *e, 10, 10));
}

TEST(collision, standing_on_objects)
{
	level lvl;
	test_object_ptr standing = solid_object(0, 0, box_shape(0, 0, 1, 1));
	test_object_ptr lift(new test_object(box_frame(), 100, 200));
	lift->set_platform_shape(solid_info::create_platform(rect(0, 0, 10, 1))); // (100, 200, 20, 1)
	lift->set_solid_dimensions(1, 1);
	lift->set_surface(40, 50);
	lift->start_cycle();
	lift->move_by(0, -300); // rose 3 pixels: the platform reaches down to its old place
	GTEST_ASSERT_EQ(lift->platform_rect(), rect(100, 197, 20, 4));
	test_object_ptr block =
	    solid_object(200, 0, solid_info::create(make_node("a", {{"solid_area", "0,0,9,9"}})));
	block->set_surface(5, 6);
	lvl.add_character(standing);
	lvl.add_character(lift);
	lvl.add_character(block);

	collision_info top;
	EXPECT_TRUE(point_standable(lvl, *standing, 105, 197, &top));
	EXPECT_EQ(top.adjust_y, 0);
	EXPECT_TRUE(top.platform);
	EXPECT_EQ(top.collide_with, lift);
	EXPECT_EQ(top.friction, 40);
	EXPECT_EQ(top.traction, 50);
	collision_info bottom;
	EXPECT_TRUE(point_standable(lvl, *standing, 119, 200, &bottom));
	EXPECT_EQ(bottom.adjust_y, 3);
	EXPECT_FALSE(point_standable(lvl, *standing, 120, 200));
	EXPECT_FALSE(point_standable(lvl, *standing, 105, 197, nullptr, SOLID_ONLY));

	// Solid objects are stood on pixel by pixel, without the platform flag.
	collision_info on_block;
	EXPECT_TRUE(point_standable(lvl, *standing, 201, 1, &on_block, SOLID_ONLY));
	EXPECT_FALSE(on_block.platform);
	EXPECT_EQ(on_block.collide_with, block);
	EXPECT_EQ(on_block.friction, 5);
	EXPECT_EQ(on_block.collide_with_area, block->cached_solid()->solid()[0].get());
	// The legs leave the bottom corner empty.
	EXPECT_FALSE(point_standable(lvl, *standing, 200, 18));
	EXPECT_TRUE(point_standable(lvl, *standing, 209, 18));

	// Nobody stands on himself, nor on objects of other dimensions.
	EXPECT_FALSE(point_standable(lvl, *block, 201, 1));
	standing->set_solid_dimensions(2, 2);
	EXPECT_FALSE(point_standable(lvl, *standing, 105, 197));
}

TEST(collision, free_areas)
{
	level lvl;
	test_object_ptr self = solid_object(0, 0, box_shape(0, 0, 5, 5));
	test_object_ptr other = solid_object(100, 0, box_shape(0, 0, 5, 5));
	lvl.add_character(self);
	lvl.add_character(other);
	EXPECT_TRUE(is_area_free(lvl, self.get(), rect(0, 0, 10, 10)));
	EXPECT_FALSE(is_area_free(lvl, nullptr, rect(0, 0, 10, 10)));
	EXPECT_FALSE(is_area_free(lvl, self.get(), rect(105, 5, 10, 10)));
	EXPECT_TRUE(is_area_free(lvl, self.get(), rect(110, 0, 10, 10)));

	// An object that becomes solid counts once the level is told.
	test_object_ptr late(new test_object(box_frame(), 200, 0));
	lvl.add_character(late);
	EXPECT_TRUE(is_area_free(lvl, self.get(), rect(200, 0, 5, 5)));
	late->set_solid_shape(box_shape(0, 0, 5, 5));
	lvl.solid_chars_changed();
	EXPECT_FALSE(is_area_free(lvl, self.get(), rect(200, 0, 5, 5)));
	lvl.remove_character(late);
	EXPECT_TRUE(is_area_free(lvl, self.get(), rect(200, 0, 5, 5)));

	// A cell left over after a clear makes the area unfree, solid or not.
	lvl.set_solid_area(rect(300, 300, 1, 1), false);
	EXPECT_FALSE(is_area_free(lvl, self.get(), rect(310, 310, 2, 2)));
}

TEST(collision, stuck_objects_are_walked_out)
{
	const struct {
		const char* name;
		rect solid;
		int x, y;
		int expected_x, expected_y;
	} cases[] = {
	    // A 20 by 20 body at (50, 50) is stuck 5 pixels deep.
	    {"floor", rect(0, 65, 200, 50), 50, 50, 50, 45},
	    {"ceiling", rect(0, 0, 200, 55), 50, 50, 50, 55},
	    // Floor and ceiling: the top and bottom collide, the left is free.
	    {"wall on the right", rect(65, 0, 100, 200), 50, 50, 45, 50},
	    {"wall on the left", rect(0, 0, 55, 200), 50, 50, 55, 50},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		level lvl;
		lvl.set_solid_area(c.solid, true);
		test_object_ptr e = solid_object(c.x, c.y, box_shape(0, 0, 10, 10));
		e->set_centi_pos(c.x * 100 + 42, c.y * 100 + 17);
		ASSERT_TRUE(entity_collides(lvl, *e, MOVE_NONE));
		EXPECT_TRUE(place_entity_in_level(lvl, *e));
		EXPECT_EQ(e->x(), c.expected_x);
		EXPECT_EQ(e->y(), c.expected_y);
		EXPECT_FALSE(entity_collides(lvl, *e, MOVE_NONE));
		// Moves snap the position to whole pixels.
		EXPECT_EQ(e->centi_x() % 100, 0);
	}

	// Squeezed between floor and ceiling, with walls on both sides: no way out.
	level trap;
	trap.set_solid_area(rect(0, 0, 200, 200), true);
	trap.set_solid_area(rect(50, 50, 20, 20), false);
	test_object_ptr e = solid_object(49, 49, box_shape(0, 0, 10, 10));
	EXPECT_FALSE(place_entity_in_level(trap, *e));
	EXPECT_EQ(e->x(), 49);
	EXPECT_EQ(e->y(), 49);

	// Walking out stops when the leading side touches something else.
	level gap;
	gap.set_solid_area(rect(0, 60, 200, 20), true); // the floor it is stuck in
	gap.set_solid_area(rect(0, 0, 200, 42), true);  // a ceiling 18 pixels above the floor
	test_object_ptr squeezed = solid_object(50, 45, box_shape(0, 0, 10, 10));
	EXPECT_FALSE(place_entity_in_level(gap, *squeezed));
	EXPECT_EQ(squeezed->y(), 41);
}

TEST(collision, large_displacement_tries_further_away)
{
	level lvl;
	lvl.set_solid_area(rect(0, 0, 300, 100), true);
	test_object_ptr e = solid_object(100, 30, box_shape(0, 0, 10, 10));
	EXPECT_FALSE(place_entity_in_level(lvl, *e));
	EXPECT_TRUE(place_entity_in_level_with_large_displacement(lvl, *e));
	EXPECT_EQ(e->x(), 100);
	// 32 pixels up leaves the top row free; it then walks up out of the block.
	EXPECT_EQ(e->y(), -20);
	EXPECT_FALSE(entity_collides(lvl, *e, MOVE_NONE));

	level buried;
	buried.set_solid_area(rect(-200, -200, 600, 600), true);
	test_object_ptr deep = solid_object(100, 100, box_shape(0, 0, 10, 10));
	EXPECT_FALSE(place_entity_in_level_with_large_displacement(buried, *deep));
	// Left where the last of the 24 tries put it.
	EXPECT_EQ(deep->x(), 100);
	EXPECT_EQ(deep->y(), 228);
}

TEST(collision, solid_for_object_mirrors_within_the_frame)
{
	level lvl;
	boost::shared_ptr<frame> wide = make_frame({{"rect", "0,0,39,9"}}); // 40 wide at scale 2
	test_object_ptr e(new test_object(wide, 0, 0, false));
	e->set_centi_pos(1000, 0);
	lvl.set_solid(10 + 79, 0, 0, 0, 0);
	EXPECT_TRUE(lvl.solid_for_object(*e, {point(0, 0)}));
	EXPECT_FALSE(lvl.solid_for_object(*e, {point(1, 0), point(0, 1)}));
	e->set_face_right(true);
	e->set_centi_pos(-150, 0); // pixel -2
	lvl.set_solid(-2 + 3, 4, 0, 0, 0);
	EXPECT_TRUE(lvl.solid_for_object(*e, {point(0, 0), point(3, 4)}));
	// Points spread over several cells, including negative ones.
	lvl.set_solid(-40, -40, 0, 0, 0);
	EXPECT_TRUE(lvl.solid_for_object(*e, {point(0, 0), point(40, 0), point(-38, -40)}));
}

TEST(collision, solid_dimension_names)
{
	const int before = get_num_solid_dimensions();
	const int a = get_solid_dimension_id("collision_test_a");
	const int b = get_solid_dimension_id("collision_test_b");
	EXPECT_EQ(a, before);
	EXPECT_EQ(b, before + 1);
	EXPECT_EQ(get_solid_dimension_id("collision_test_a"), a);
	EXPECT_EQ(get_solid_dimension_key(b), "collision_test_b");
	EXPECT_EQ(get_num_solid_dimensions(), before + 2);
	const struct {
		int id;
		std::uint32_t bit;
	} bits[] = {{0, 1u}, {5, 32u}, {31, 0x80000000u}, {32, 0u}, {40, 0u}, {-1, 0u}};
	for (const auto& b : bits) {
		EXPECT_EQ(solid_dimension_bit(b.id), b.bit) << b.id;
	}
	EXPECT_DEATH(get_solid_dimension_key(before + 2),
	             "ASSERT INDEX INTO VECTOR FAILED: id indexes solid_dimension_ids");
}

} // namespace

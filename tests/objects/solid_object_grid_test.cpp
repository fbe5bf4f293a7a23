// Tests of the grid of solid objects: the collision queries of a level whose grid is in use answer as
// those that go through the whole list, while objects move, turn, change shape, come and go.
#include "objects/solid_object_grid.hpp"

#include <gtest/gtest.h>

#include "objects/collision_utils.hpp"
#include "objects/level_interface.hpp"
#include "support/objects_test_support.hpp"

using objects_test::box_frame;
using objects_test::make_node;
using objects_test::test_object;
using objects_test::test_object_ptr;

namespace
{

// Solid boxes of several sizes (in image pixels, so doubled; one larger than
// a few cells of the grid), one with legs, and platforms.
const_solid_info_ptr shape(int n)
{
	static const const_solid_info_ptr shapes[] = {
	    solid_info::create(make_node("a", {{"solid_area", "0,0,4,4"}, {"solid_shape", "rect"}})),
	    solid_info::create(make_node("a", {{"solid_area", "2,3,9,12"}, {"solid_shape", "rect"}})),
	    solid_info::create(make_node("a", {{"solid_area", "0,0,19,19"}})),
	    solid_info::create(make_node("a", {{"solid_area", "0,0,299,9"}, {"solid_shape", "rect"}})),
	    solid_info::create(make_node("a", {{"solid_area", "5,5,5,5"}, {"solid_shape", "rect"}})),
	};
	return shapes[n % 5];
}

const_solid_info_ptr platform(int n)
{
	static const const_solid_info_ptr platforms[] = {
	    solid_info::create_platform(rect(0, 0, 10, 1)),
	    solid_info::create_platform(rect(0, 4, 20, 1)),
	};
	return platforms[n % 2];
}

struct answers {
	bool hit;
	collision_info info;
};

bool operator==(const answers& a, const answers& b)
{
	const collision_info &p = a.info, &q = b.info;
	return a.hit == b.hit && p.friction == q.friction && p.traction == q.traction && p.damage == q.damage &&
	       p.adjust_y == q.adjust_y && p.platform == q.platform && p.area == q.area &&
	       p.collide_with == q.collide_with && p.collide_with_area == q.collide_with_area;
}

std::ostream& operator<<(std::ostream& out, const answers& a)
{
	return out << (a.hit ? "hit" : "miss") << " with " << a.info.collide_with.get() << " area " << a.info.area
	           << "/" << a.info.collide_with_area << " adjust " << a.info.adjust_y << " platform "
	           << a.info.platform << " friction " << a.info.friction;
}

TEST(solid_object_grid, queries_answer_as_going_through_the_whole_list)
{
	const struct {
		const char* name;
		int count, width, height;
		int steps;
		// How many questions at least find something (most find nothing when
		// the objects are far apart).
		int hits;
	} cases[] = {
	    {"a few, spread out", 30, 2000, 300, 300, 30},
	    {"a crowd on a strip", 300, 1000, 60, 200, 200},
	    {"a tall crowd", 200, 80, 3000, 200, 100},
	    {"spread very far", 60, 2000000, 100, 200, 1},
	    {"all in one place", 30, 1, 1, 100, 100},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		objects_test::draws d(std::uint32_t(c.count * 31 + c.width));
		const auto next = [&d](int n) { return d.next(n); };
		const auto make = [&]() {
			test_object_ptr e(new test_object(box_frame(), next(c.width) - 20, next(c.height) - 20, next(2) == 0));
			const int kind = next(10);
			if (kind < 7) {
				e->set_solid_shape(shape(next(5)));
			}
			if (kind >= 6) {
				e->set_platform_shape(platform(next(2)));
			}
			static const std::uint32_t dimensions[][2] = {{1, 1}, {1, 1}, {0, 1}, {2, 3}, {1, 3}};
			const auto& d = dimensions[next(5)];
			e->set_solid_dimensions(d[0], d[1]);
			e->set_surface(next(100), next(100));
			e->set_destroyed(next(20) == 0);
			return e;
		};

		// The same objects in two levels: one asks its grid, the other goes
		// through its list.
		level with_grid, plain;
		std::vector<test_object_ptr> objects;
		for (int i = 0; i != c.count; ++i) {
			objects.push_back(make());
			with_grid.add_character(objects.back());
			plain.add_character(objects.back());
		}
		const level::solid_grid_scope grid_in_use(with_grid);

		int hits = 0;
		for (int step = 0; step != c.steps; ++step) {
			test_object& e = *objects[next(int(objects.size()))];
			// The objects change between the questions as a cycle changes them.
			switch (next(12)) {
			case 0:
				e.set_pos(next(c.width) - 20, next(c.height) - 20);
				break;
			case 1:
				e.set_face_right(!e.face_right());
				break;
			case 2:
				// A platform rising grows downwards.
				e.start_cycle();
				e.move_by(0, -100 * next(6));
				break;
			case 3:
				e.set_solid_shape(next(3) == 0 ? const_solid_info_ptr() : shape(next(5)));
				e.set_platform_shape(next(2) == 0 ? const_solid_info_ptr() : platform(next(2)));
				if (next(2) == 0) {
					with_grid.solid_chars_changed();
					plain.solid_chars_changed();
				}
				break;
			case 4:
				objects.push_back(make());
				with_grid.add_character(objects.back());
				plain.add_character(objects.back());
				break;
			case 5:
				if (objects.size() > 2) {
					const std::size_t i = std::size_t(next(int(objects.size())));
					with_grid.remove_character(objects[i]);
					plain.remove_character(objects[i]);
					objects.erase(objects.begin() + std::ptrdiff_t(i));
				}
				break;
			default:
				e.move_by(100 * (next(41) - 20), 100 * (next(21) - 10));
				break;
			}
			ASSERT_TRUE(with_grid.get_solid_chars() == plain.get_solid_chars()) << "step " << step;

			for (int q = 0; q != 6; ++q) {
				const test_object& asker = *objects[next(int(objects.size()))];
				const MOVE_DIRECTION dir = MOVE_DIRECTION(next(5));
				answers grid_answer, plain_answer;
				grid_answer.hit = entity_collides(with_grid, asker, dir, &grid_answer.info);
				plain_answer.hit = entity_collides(plain, asker, dir, &plain_answer.info);
				GTEST_ASSERT_EQ(grid_answer, plain_answer) << "step " << step << ": entity_collides";
				hits += grid_answer.hit;

				const int x = next(c.width + 40) - 40, y = next(c.height + 40) - 40;
				const ALLOW_PLATFORM mode = next(2) == 0 ? SOLID_ONLY : SOLID_AND_PLATFORMS;
				// Near the asker too, where most of the others are.
				const int nx = next(2) == 0 ? x : asker.x() + next(60) - 20;
				const int ny = next(2) == 0 ? y : asker.y() + next(60) - 20;
				grid_answer = plain_answer = answers();
				grid_answer.hit = point_standable(with_grid, asker, nx, ny, &grid_answer.info, mode);
				plain_answer.hit = point_standable(plain, asker, nx, ny, &plain_answer.info, mode);
				GTEST_ASSERT_EQ(grid_answer, plain_answer) << "step " << step << ": point_standable " << nx << "," << ny;
				hits += grid_answer.hit;

				// Now and then over a large part of the level.
				const rect area =
				    next(10) == 0 ? rect(x - c.width, y - 100, c.width, 300) : rect(nx, ny, next(80), next(80));
				const bool grid_free = is_area_free(with_grid, &asker, area);
				GTEST_ASSERT_EQ(grid_free, is_area_free(plain, &asker, area)) << "step " << step << ": is_area_free";
				hits += !grid_free;
			}
		}
		// The questions found something often enough to be worth asking.
		EXPECT_GE(hits, c.hits);
	}
}

TEST(solid_object_grid, answers_only_while_in_use)
{
	level lvl, other;
	test_object_ptr a(new test_object(box_frame(), 0, 0));
	a->set_solid_shape(shape(2));
	test_object_ptr b(new test_object(box_frame(), 500, 0));
	b->set_solid_shape(shape(2));
	lvl.add_character(a);
	lvl.add_character(b);
	other.add_character(a);
	other.add_character(b);
	// Enough others, further on, that the grid is worth filing.
	std::vector<test_object_ptr> others;
	for (int i = 0; i != 30; ++i) {
		others.emplace_back(new test_object(box_frame(), 2000 + 200 * i, 0));
		others.back()->set_solid_shape(shape(2));
		lvl.add_character(others.back());
		other.add_character(others.back());
	}

	EXPECT_EQ(lvl.solid_chars_near(rect(0, 0, 10, 10)), nullptr);
	{
		const level::solid_grid_scope in_use(lvl);
		const std::vector<int>* near = lvl.solid_chars_near(rect(0, 0, 10, 10));
		GTEST_ASSERT_NE(near, nullptr);
		EXPECT_EQ(*near, std::vector<int>{0});
		// One that moves is found where it went, and no longer where it was.
		b->set_pos(2, 2);
		EXPECT_EQ(*lvl.solid_chars_near(rect(0, 0, 10, 10)), (std::vector<int>{0, 1}));
		a->set_pos(1000, 0);
		EXPECT_EQ(*lvl.solid_chars_near(rect(0, 0, 10, 10)), std::vector<int>{1});
		// Beyond the objects' extent the edge cells answer; a question over
		// most of the level goes through the whole list.
		EXPECT_EQ(*lvl.solid_chars_near(rect(-100000, 5, 10, 10)), std::vector<int>{1});
		EXPECT_EQ(lvl.solid_chars_near(rect(-100000, -100000, 200000, 200000)), nullptr);
		// Another level's grid stays out of use meanwhile; a scope within
		// the first changes nothing.
		{
			const level::solid_grid_scope second(other);
			const level::solid_grid_scope inner(lvl);
			EXPECT_EQ(other.solid_chars_near(rect(0, 0, 10, 10)), nullptr);
		}
		EXPECT_NE(lvl.solid_chars_near(rect(0, 0, 10, 10)), nullptr);
	}
	EXPECT_EQ(lvl.solid_chars_near(rect(0, 0, 10, 10)), nullptr);
	const level::solid_grid_scope now_other(other);
	EXPECT_NE(other.solid_chars_near(rect(0, 0, 10, 10)), nullptr);
	// A short list is gone through whole.
	level few;
	few.add_character(a);
	const level::solid_grid_scope few_in_use(few);
	EXPECT_EQ(few.solid_chars_near(rect(0, 0, 10, 10)), nullptr);
}

} // namespace

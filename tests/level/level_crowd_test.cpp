// Tests of a crowded level as the game plays it: the meadow full of creatures and crates goes the same way
// whether its objects find the solid objects near them through the level's grid or by going through the
// whole list.
#include "level/level_crowd.hpp"

#include <gtest/gtest.h>

#include "objects/collision_utils.hpp"
#include "support/level_test_support.hpp"

namespace
{

class level_crowd : public ::testing::Test
{
  protected:
	void TearDown() override { level_test::release_levels(); }
	level_test::sample_game_copy dir_;
};

struct member_state {
	int x, y, velocity_x, velocity_y;
	bool face_right;
	bool operator==(const member_state& o) const
	{
		return x == o.x && y == o.y && velocity_x == o.velocity_x && velocity_y == o.velocity_y &&
		       face_right == o.face_right;
	}
};

std::ostream& operator<<(std::ostream& out, const member_state& s)
{
	return out << "at " << s.x << "," << s.y << " moving " << s.velocity_x << "," << s.velocity_y
	           << (s.face_right ? " right" : " left");
}

member_state state_of(const entity& e)
{
	return member_state{e.centi_x(), e.centi_y(), e.velocity_x(), e.velocity_y(), e.face_right()};
}

TEST_F(level_crowd, plays_the_same_with_the_grid_and_without)
{
	for (const int count : {60, 400}) {
		SCOPED_TRACE(count);
		const crowd with_grid = make_crowd(count);
		const crowd plain = make_crowd(count);
		GTEST_ASSERT_EQ(with_grid.members.size(), plain.members.size());
		// While another level's grid is in use, the plain crowd's stays out
		// of use: its queries go through the whole list.
		level blocker;
		int turns = 0, moved = 0;
		for (int cycle = 0; cycle != 120; ++cycle) {
			with_grid.lvl->set_as_current_level();
			with_grid.lvl->process();
			{
				const level::solid_grid_scope other_grid(blocker);
				plain.lvl->set_as_current_level();
				plain.lvl->process();
			}
			for (std::size_t i = 0; i != plain.members.size(); ++i) {
				const member_state a = state_of(*with_grid.members[i]), b = state_of(*plain.members[i]);
				GTEST_ASSERT_EQ(a, b) << "member " << i << " (" << plain.members[i]->type_id() << ") at cycle "
				                      << cycle;
			}
			GTEST_ASSERT_EQ(with_grid.lvl->get_chars().size(), plain.lvl->get_chars().size());
			GTEST_ASSERT_EQ(with_grid.lvl->active_chars().size(), plain.lvl->active_chars().size());
		}
		for (std::size_t i = 0; i != plain.members.size(); ++i) {
			turns += plain.members[i]->face_right() != (i % 2 == 0);
			moved += plain.members[i]->x() != int(i * 1920 / plain.members.size());
		}
		// The creatures walked, and met walls, cliffs or each other.
		EXPECT_GT(moved, count / 4);
		EXPECT_GT(turns, count / 20);
	}
}

} // namespace

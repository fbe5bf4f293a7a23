// Tests of the joystick direction tests and of the queries with no joystick or the preference off.
#include <gtest/gtest.h>

#include <SDL.h>

#include "game/joystick.hpp"
#include "game/preferences.hpp"

namespace {

TEST(joystick, direction_tests_are_strict_and_count_diagonal_hats)
{
	// Each row gives two axis values, the hat states and the four expected answers. An axis counts
	// once it is beyond 8192 either way, so 8192 is still centred and 8193 is not. Positive axis 1
	// means down.
	struct direction_case {
		int axis0, axis1;
		std::vector<int> hats;
		bool left, right, up, down;
	};
	const direction_case cases[] = {
	    {0, 0, {}, false, false, false, false},
	    {8192, 0, {}, false, false, false, false},
	    {8193, 0, {}, false, true, false, false},
	    {-8192, 0, {}, false, false, false, false},
	    {-8193, 0, {}, true, false, false, false},
	    {0, 8193, {}, false, false, false, true},
	    {0, -8193, {}, false, false, true, false},
	    {0, 0, {SDL_HAT_CENTERED}, false, false, false, false},
	    {0, 0, {SDL_HAT_RIGHTUP}, false, true, true, false},
	    {0, 0, {SDL_HAT_LEFTDOWN}, true, false, false, true},
	    {0, 0, {SDL_HAT_CENTERED, SDL_HAT_DOWN}, false, false, false, true},
	    {-9000, 0, {SDL_HAT_RIGHT}, true, true, false, false},
	};
	for (const direction_case& c : cases) {
		// The reading is built by hand, so the direction tests run without a device. A diagonal
		// hat sets two directions, and axis and hat are combined: axis -9000 with the hat to the
		// right answers both left and right.
		const joystick::reading r = {c.axis0, c.axis1, c.hats};
		EXPECT_EQ(joystick::reading_left(r), c.left) << c.axis0 << "," << c.axis1;
		EXPECT_EQ(joystick::reading_right(r), c.right) << c.axis0 << "," << c.axis1;
		EXPECT_EQ(joystick::reading_up(r), c.up) << c.axis0 << "," << c.axis1;
		EXPECT_EQ(joystick::reading_down(r), c.down) << c.axis0 << "," << c.axis1;
	}
}

TEST(joystick, queries_without_joysticks_answer_nothing)
{
	ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
	for (bool use : {true, false}) {
		// Starts each pass from the defaults, so the first has joysticks enabled whatever ran
		// earlier.
		preferences::reset_to_defaults();
		if (!use) {
			ASSERT_TRUE(preferences::parse_arg("--no-joystick"));
		}
		// Created after the preference is set and destroyed at the end of the pass, so the two
		// passes do not share a manager.
		joystick_manager manager;
		joystick::update();
		const std::vector<int> info = joystick::get_info();
		ASSERT_FALSE(info.empty());
		// The list starts with the number of joysticks and holds two more values for each: none
		// gives 1 entry, two would give 5.
		EXPECT_EQ(info.size(), 1u + 2u * info[0]);
		// With the preference off even a real joystick answers nothing; with it
		// on, the answers are only known on a machine that has none.
		if (use) {
			GTEST_ASSERT_EQ(info[0], 0) << "this test needs a machine with no joystick attached";
		}
		EXPECT_FALSE(joystick::left()) << "use " << use;
		EXPECT_FALSE(joystick::right()) << "use " << use;
		EXPECT_FALSE(joystick::up()) << "use " << use;
		EXPECT_FALSE(joystick::down()) << "use " << use;
		EXPECT_FALSE(joystick::button(0)) << "use " << use;
		EXPECT_FALSE(joystick::button(-1));
	}
	preferences::reset_to_defaults();
	// With no manager alive, the list is just the count 0.
	EXPECT_EQ(joystick::get_info(), std::vector<int>{0});
	SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

} // namespace

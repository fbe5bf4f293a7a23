// Tests of the camera step: placement, bounds, look-ahead, focus lists, the lock, easing, shake and zoom.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "game/draw_scene.hpp"
#include "game/screen_position.hpp"

namespace
{

// An 800 by 600 view over a 5000 by 5000 level, zoom 1, the feet at (1000, 1000).
camera_input base_input()
{
	// Only the level and the feet are set; the view size and the zoom are camera_input's defaults.
	// Tests change single fields from here, so a differing result can be put down to that field.
	camera_input in;
	in.boundaries = rect(0, 0, 5000, 5000);
	in.feet = point(1000, 1000);
	return in;
}

TEST(screen_position, the_reset_state)
{
	const screen_position pos;
	// While init is false, the next update places the camera at once; afterwards updates ease it.
	EXPECT_FALSE(pos.init);
	EXPECT_EQ(pos.x, 0);
	EXPECT_EQ(pos.flip_rotation, 0);
	EXPECT_EQ(pos.reserved, -1);
	EXPECT_EQ(pos.zoom, 1.0f);
}

TEST(screen_position, the_first_update_places_the_camera_on_its_target)
{
	struct placement {
		const char* what;
		camera_input in;
		point previous_focus;
		int x, y;
	};
	std::vector<placement> cases;
	// Positions are the view's top left corner in hundredths of a pixel. Across, (1000 - 400) *
	// 100 = 60000. Down, the feet sit a fifth of the view's height, 120 pixels, below the centre:
	// (1000 - 120 - 300) * 100 = 58000.
	cases.push_back({"no previous feet: no look-ahead", base_input(), point(0, 0), 60000, 58000});
	// The feet moved by (10, 2) since the previous update, so the target leads by 200 pixels
	// across and 10 down.
	cases.push_back(
	    {"look-ahead: 20 times across, 5 times down", base_input(), point(990, 998), 80000, 59000});
	{
		camera_input in = base_input();
		in.vertical_look = -50;
		cases.push_back({"look offset", in, point(0, 0), 60000, 53000});
	}
	{
		camera_input in = base_input();
		in.feet = point(10, 10);
		cases.push_back({"clamped to the level's corner", in, point(0, 0), 0, 0});
	}
	{
		camera_input in = base_input();
		in.boundaries = rect(0, 0, 500, 5000);
		// The level is narrower than the view, so look-ahead has no effect across: (250 - 400) *
		// 100 = -15000. Down, it still adds its 10 pixels.
		cases.push_back({"500-wide level: the centre pinned to x 250", in, point(990, 998), -15000, 59000});
		in.feet = point(0, 1000);
		cases.push_back({"500-wide level, feet at its left edge", in, point(0, 0), -15000, 58000});
	}
	{
		camera_input in = base_input();
		in.locked = true;
		in.lock_screen = point(-500, -500);
		// The locked point is the centre itself, with no look-ahead and no room below for the
		// feet: (-500 - 400) * 100 and (-500 - 300) * 100.
		cases.push_back({"a lock outside the level is not clamped", in, point(990, 998), -90000, -80000});
	}
	{
		camera_input in = base_input();
		in.vertical_look = -50;
		in.focus_list = {point(2000, 2000)};
		cases.push_back(
		    {"focus list of one: no look-ahead, no look offset", in, point(990, 990), 160000, 158000});
		// The extent runs from 1000 to 3000 across, so its middle is 2000. An average of the three
		// points would give about 2167.
		in.focus_list = {point(1000, 1000), point(3000, 2000), point(2500, 1500)};
		cases.push_back({"focus list: the middle of its extent", in, point(0, 0), 160000, 108000});
	}
	{
		camera_input in = base_input();
		in.view_h = 480;
		in.view_height_setting = 480;
		in.speech_dialog = true;
		// Without a dialog the result would be (1000 - 96 - 240) * 100 = 66400; the dialog adds 60
		// pixels. The next case keeps view_h at 480 and gets no shift, so it is the height setting
		// that decides.
		cases.push_back({"speech dialog in a low view moves down", in, point(0, 0), 60000, 72400});
		in.view_height_setting = 600;
		cases.push_back({"speech dialog in a full view", in, point(0, 0), 60000, 66400});
	}
	for (const placement& c : cases) {
		screen_position pos;
		pos.focus_x = c.previous_focus.x;
		pos.focus_y = c.previous_focus.y;
		update_camera(pos, c.in);
		EXPECT_TRUE(pos.init) << c.what;
		EXPECT_EQ(pos.x, c.x) << c.what;
		EXPECT_EQ(pos.y, c.y) << c.what;
		// The feet are remembered even when a lock or a focus list chose the target, since the
		// next look-ahead is measured from them.
		EXPECT_EQ(pos.focus_x, c.in.feet.x) << c.what;
		EXPECT_EQ(pos.focus_y, c.in.feet.y) << c.what;
	}
}

TEST(screen_position, the_500_wide_level_never_moves_the_camera_across)
{
	camera_input in = base_input();
	in.boundaries = rect(100, 0, 500, 5000);
	screen_position pos;
	// One camera is kept through all the jumps, so neither easing nor look-ahead from a jump may
	// leak into x.
	for (int feet_x : {0, 350, 600, 4000, -200}) {
		in.feet.x = feet_x;
		update_camera(pos, in);
		// The centre stays at the level's middle, x 350.
		EXPECT_EQ(pos.x, (350 - 400) * 100) << feet_x;
	}
}

TEST(screen_position, bounds_of_the_camera_centre)
{
	const camera_bounds wide(rect(0, 0, 5000, 5000), 800, 600);
	EXPECT_EQ(wide.min_x, 400);
	EXPECT_EQ(wide.max_x, 4600);
	EXPECT_EQ(wide.min_y, 300);
	EXPECT_EQ(wide.max_y, 4700);
	// The level is 399 pixels shorter than the view, and each bound gives way by half of that,
	// rounded down to 199. That leaves a minimum of 101 and a maximum of 100, so the bounds cross
	// by one.
	const camera_bounds low(rect(0, 0, 5000, 201), 800, 600);
	EXPECT_EQ(low.min_y, 300 - 399 / 2);
	EXPECT_EQ(low.max_y, 201 - 300 + 399 / 2);
	EXPECT_EQ(low.clamp_y(-1000), low.max_y) << "the upper bound wins when they cross";
	EXPECT_EQ(low.clamp_y(1000), low.max_y);
}

TEST(screen_position, easing_thirty_across_ten_down_and_auto_move)
{
	camera_input in = base_input();
	screen_position pos;
	// Marking the camera as placed, while it is still at (0, 0), makes the update ease toward the
	// target instead of jumping there.
	pos.init = true;
	update_camera(pos, in);
	EXPECT_EQ(pos.x, 60000 / 30);
	EXPECT_EQ(pos.y, 58000 / 10);

	screen_position moving;
	moving.init = true;
	in.auto_move = point(3, -2);
	update_camera(moving, in);
	// The automatic move counts in whole pixels and is added first; the easing then covers a
	// thirtieth of what remains: 300 + 59700 / 30 = 2290.
	EXPECT_EQ(moving.x, 300 + (60000 - 300) / 30);
	EXPECT_EQ(moving.y, -200 + (58000 + 200) / 10);
}

TEST(screen_position, zoom_2_halves_the_divisors_and_eases_the_zoom)
{
	camera_input in = base_input();
	in.zoom = 2;
	screen_position pos;
	pos.init = true;
	update_camera(pos, in);
	// The feet sit 600 / 10 below the centre.
	EXPECT_EQ(pos.x, 60000 / 15);
	EXPECT_EQ(pos.y, 64000 / 5);
	EXPECT_FLOAT_EQ(pos.zoom, 1.03f);
	int updates = 1;
	float last = pos.zoom;
	// The exact comparison works because the last step assigns the target zoom: 33 steps reach
	// about 1.99, and the remaining 0.01 is less than a step. The limit of 100 ends the loop if
	// that never happens.
	while (pos.zoom != 2.0f && updates < 100) {
		update_camera(pos, in);
		++updates;
		if (pos.zoom != 2.0f) {
			EXPECT_NEAR(pos.zoom - last, 0.03f, 1e-5f);
		}
		last = pos.zoom;
	}
	EXPECT_EQ(updates, 34) << "33 steps of 0.03, then a snap";
	in.zoom = 1;
	update_camera(pos, in);
	EXPECT_FLOAT_EQ(pos.zoom, 1.97f);
}

TEST(screen_position, zoom_outside_1_to_10_is_clamped)
{
	struct zoom_case {
		int level_zoom;
		int used;
	};
	const zoom_case cases[] = {{0, 1}, {-3, 1}, {1, 1}, {10, 10}, {11, 10}, {25, 10}};
	for (const zoom_case& c : cases) {
		EXPECT_EQ(camera_zoom(c.level_zoom), c.used) << c.level_zoom;
		camera_input in = base_input();
		in.zoom = c.level_zoom;
		camera_input reference = base_input();
		reference.zoom = c.used;
		screen_position a, b;
		// Both cameras start as placed, so that the zoom's effect on the easing is compared too,
		// not just the target position.
		a.init = b.init = true;
		for (int i = 0; i != 3; ++i) {
			update_camera(a, in);
			update_camera(b, reference);
		}
		EXPECT_EQ(a.x, b.x) << c.level_zoom;
		EXPECT_EQ(a.y, b.y) << c.level_zoom;
		EXPECT_EQ(a.zoom, b.zoom) << c.level_zoom;
	}
}

TEST(screen_position, shake_moves_then_damps_or_stops)
{
	struct shake_case {
		int offset, velocity;
		int moved;
		int offset_after, velocity_after;
	};
	// A move adds the offset to the position, then the velocity to the offset, then takes a
	// fifteenth of the velocity and a third of the new offset off the velocity. When offset and
	// velocity are both under 50 in size, the shake ends with both at 0.
	const shake_case cases[] = {
	    {10, 0, 10, 0, 0},       // small: stops after one move
	    {-49, 49, -49, 0, 0},    // still small at the edges
	    {100, 50, 100, 150, -3}, // 50 - 50/15 - 150/3
	    {0, 60, 0, 60, 36},      // 60 - 4 - 20
	    {-60, 60, -60, 0, 60},   // offset exactly 0: velocity kept this frame
	};
	for (const shake_case& c : cases) {
		camera_input in = base_input();
		screen_position placed;
		// With the camera already on its target and the feet unmoved, the second update has
		// nothing to ease, so the difference in position is the shake alone.
		update_camera(placed, in);
		screen_position pos = placed;
		pos.shake_x_offset = pos.shake_y_offset = c.offset;
		pos.shake_x_velocity = pos.shake_y_velocity = c.velocity;
		update_camera(pos, in);
		EXPECT_EQ(pos.x - placed.x, c.moved) << c.offset << "," << c.velocity;
		EXPECT_EQ(pos.y - placed.y, c.moved) << c.offset << "," << c.velocity;
		EXPECT_EQ(pos.shake_x_offset, c.offset_after) << c.offset << "," << c.velocity;
		EXPECT_EQ(pos.shake_x_velocity, c.velocity_after) << c.offset << "," << c.velocity;
		EXPECT_EQ(pos.shake_y_velocity, c.velocity_after) << c.offset << "," << c.velocity;
	}
}

// A level's edges may lie 2^29 pixels out, past what the camera's hundredths
// hold in an int: the camera follows as far as they do, and eases back from
// there, within int (a sanitizer run of this test is quiet).
TEST(screen_position, a_level_far_out_is_followed_as_far_as_the_camera_holds)
{
	// The farthest centre, in pixels, that the camera follows. Times 100 it stays about 20 million
	// below INT_MAX, which leaves room for the shake below.
	const int far = INT_MAX / 100 - 200000;
	camera_input in = base_input();
	in.boundaries = rect(536870000, 536870000, 912, 912);
	// The followed feet as far out as an object may stand.
	in.feet = point(16777216, 16777216);
	screen_position pos;
	update_camera(pos, in);
	EXPECT_EQ(pos.x, (far - 400) * 100);
	EXPECT_EQ(pos.y, (far - 300) * 100);
	// The shake swings from there within int.
	pos.shake_x_offset = pos.shake_y_offset = 1000000;
	pos.shake_x_velocity = pos.shake_y_velocity = 1000000;
	for (int i = 0; i < 100; ++i) {
		update_camera(pos, in);
	}
	EXPECT_GT(pos.x, 0);
	// Without the shake, the next update is a pure easing step that can be calculated exactly.
	pos.shake_x_offset = pos.shake_y_offset = pos.shake_x_velocity = pos.shake_y_velocity = 0;
	// The level moved to the other side: the camera eases across the whole range.
	in.boundaries = rect(-536870912, -536870912, 912, 912);
	in.feet = point(-16777216, -16777216);
	const int before = pos.x;
	update_camera(pos, in);
	EXPECT_LT(pos.x, before);
	// The distance is about twice the largest position, more than an int holds, so it is worked
	// out in 64 bits; a thirtieth of it fits again.
	EXPECT_EQ(pos.x, before + static_cast<int>((std::int64_t(-far - 400) * 100 - before) / 30));
}

TEST(screen_position, flip_squeeze_of_the_window)
{
	struct squeeze_case {
		int window_width, rotation, squeeze;
	};
	// The squeeze is half the window's width times the sine of the rotation, with 1000 as a
	// quarter turn, rounded down. A rotation of 500 is 45 degrees: 400 * 0.7071 = 282.8, so 282.
	const squeeze_case cases[] = {
	    {800, 0, 0}, {800, 1000, 400}, {800, 500, 282}, {801, 1000, 400}, {640, 100, 50}};
	for (const squeeze_case& c : cases) {
		EXPECT_EQ(flip_squeeze(c.window_width, c.rotation), c.squeeze) << c.window_width << " " << c.rotation;
	}
}

TEST(screen_position, null_entries_of_a_focus_list_are_skipped)
{
	EXPECT_TRUE(focus_feet({entity_ptr(), entity_ptr()}).empty());
}

} // namespace

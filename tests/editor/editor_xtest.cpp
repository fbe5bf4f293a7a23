// Tests of the editor under real input through XTest: the prompt to save before leaving a level answered
// with clicks and keys, scrolling with the arrow keys and the pointer in game pixels.
#include <gtest/gtest.h>

#include "editor/editor.hpp"
#include "game/preferences.hpp"
#include "graphics/raster.hpp"
#include "gui/dialog.hpp"
#include "gui/grid_widget.hpp"
#include "tests/editor/support/editor_fixture.hpp"
#include "tests/gui/support/gui_window.hpp"

namespace
{

// Fixture for tests that drive an editor with XTest input. It adds the save prompt: confirm_with
// puts one change on a level and runs the prompt while scripted steps play, click builds the steps
// for one button, and button_centre finds where that button lies.
class editor_input : public editor_test::fixture
{
  protected:
	const std::string& open_window() override { return gui_test::open_gui_window(); }

	// The middle of the prompt's button for that answer, in window pixels.
	static point button_centre(int answer)
	{
		int ignored = 0;
		// A second prompt is built only to be measured and is never shown, so this relies on
		// confirm_quit laying its own prompt out the same way. The answer written through the
		// pointer is not used.
		const std::unique_ptr<gui::dialog> d = editor::make_save_prompt(&ignored);
		const gui::widget_ptr& row = d->widgets().back();
		const gui::grid* g = dynamic_cast<const gui::grid*>(row.get());
		// The cast gives null when the last widget is not a grid. With fewer than three cells,
		// answer 2 would index past the end.
		if (!g || g->visible_cells().size() < 3) {
			ADD_FAILURE() << "the prompt has no row of three buttons";
			return point(0, 0);
		}
		const gui::widget_ptr& b = g->visible_cells()[answer];
		// Positions are relative to the parent, so the dialog, grid and button offsets add up. A
		// dialog at 100, grid at 20 and button at 30 that is 40 wide give x = 100 + 20 + 30 + 20 =
		// 170.
		return point(d->x() + g->x() + b->x() + b->width() / 2, d->y() + g->y() + b->y() + b->height() / 2);
	}
	// One undoable change on a level of its own, then the prompt.
	bool confirm_with(const std::vector<gui_test::modal_feeder::step>& steps, bool* file_changed)
	{
		write("data/level/edit-q.cfg", editor_test::small_level("id=\"edit-q.cfg\""));
		// Read after the write above, so any later difference in the text comes from the prompt's
		// answer and not from setting up the level.
		const std::string before = read("data/level/edit-q.cfg");
		editor& e = open("edit-q.cfg");
		e.add_tile_rect(0, "g", 0, 0, 0, 0);
		// The feeder has to exist before confirm_quit, which does not return until the prompt is
		// answered; the steps are played meanwhile.
		gui_test::modal_feeder feeder(steps);
		const bool result = e.confirm_quit();
		feeder.finish();
		EXPECT_TRUE(feeder.input_ok());
		EXPECT_FALSE(feeder.timed_out());
		*file_changed = read("data/level/edit-q.cfg") != before;
		return result;
	}
	std::vector<gui_test::modal_feeder::step> click(int answer)
	{
		// Worked out before the prompt opens and captured by value, because the step runs after
		// this function has returned.
		const point p = button_centre(answer);
		return {[p](gui_test::xtest_input& in) { in.move(p.x, p.y); },
		        [](gui_test::xtest_input& in) { in.press(); },
		        [](gui_test::xtest_input& in) { in.release(); }};
	}
};

TEST_F(editor_input, yes_saves_and_lets_the_editor_go)
{
	// Starts as the opposite of what is expected, so the check below cannot pass on a value that
	// was never written.
	bool changed = false;
	EXPECT_TRUE(confirm_with(click(0), &changed));
	EXPECT_TRUE(changed);
	EXPECT_EQ(editor_->unsaved_changes(), 0);
}

TEST_F(editor_input, no_lets_the_editor_go_without_saving)
{
	bool changed = true;
	EXPECT_TRUE(confirm_with(click(1), &changed));
	EXPECT_FALSE(changed);
	EXPECT_EQ(editor_->unsaved_changes(), 1);
}

TEST_F(editor_input, cancel_and_escape_keep_the_editor_open)
{
	bool changed = true;
	EXPECT_FALSE(confirm_with(click(2), &changed));
	EXPECT_FALSE(changed);
	changed = true;
	EXPECT_FALSE(confirm_with({[](gui_test::xtest_input& in) { in.key(XK_Escape); }}, &changed));
	EXPECT_FALSE(changed);
	// One and not two: the second confirm_with wrote and opened the level afresh before making its
	// change.
	EXPECT_EQ(editor_->unsaved_changes(), 1);
}

// SDL's view of the keyboard and pointer once the X server's events have come in.
template <typename Done> bool pump_until(Done done)
{
	// At most 200 rounds of 5 ms, about a second, before giving up. The condition is tested before
	// each wait, so a state already reached costs no delay.
	for (int i = 0; i < 200; ++i) {
		// SDL_GetKeyState only reports what earlier pumping has taken in, so without this call the
		// condition would never see the new input.
		SDL_PumpEvents();
		if (done()) {
			return true;
		}
		SDL_Delay(5);
	}
	return false;
}

TEST_F(editor_input, arrow_keys_scroll_and_keypad_zero_jumps)
{
	editor& e = open("test.cfg");
	gui_test::xtest_input in;
	ASSERT_TRUE(in.ok());
	e.zoom_out();
	GTEST_ASSERT_EQ(e.zoom(), 2);
	in.key_down(XK_Right);
	in.key_down(XK_KP_0);
	ASSERT_TRUE(pump_until(
	    [] { return SDL_GetKeyState(nullptr)[SDLK_RIGHT] && SDL_GetKeyState(nullptr)[SDLK_KP0]; }));
	// Scrolling reads the held keys, so both must be down in SDL's view before this single call.
	// Together they bring x to 816, while the arrow alone adds 48 per call at this zoom.
	e.handle_scrolling();
	EXPECT_EQ(e.xpos(), 816);
	EXPECT_EQ(e.ypos(), 0);
	in.key_up(XK_KP_0);
	// If SDL still saw the keypad key as held, the next call would jump again instead of moving
	// one step.
	ASSERT_TRUE(pump_until([] { return !SDL_GetKeyState(nullptr)[SDLK_KP0]; }));
	e.handle_scrolling();
	EXPECT_EQ(e.xpos(), 816 + 48);
	in.key_up(XK_Right);
	in.key_down(XK_Up);
	in.key_down(XK_Left);
	ASSERT_TRUE(pump_until([] {
		return !SDL_GetKeyState(nullptr)[SDLK_RIGHT] && SDL_GetKeyState(nullptr)[SDLK_UP] &&
		       SDL_GetKeyState(nullptr)[SDLK_LEFT];
	}));
	// Left takes x from 864 back to 816 and Up takes y from 0 to -48, so the view may go above the
	// level's origin.
	e.handle_scrolling();
	EXPECT_EQ(e.xpos(), 816);
	EXPECT_EQ(e.ypos(), -48);
	// XTest keys stay down on the X server until released, so they are let go here and the release
	// is awaited.
	in.key_up(XK_Up);
	in.key_up(XK_Left);
	ASSERT_TRUE(pump_until(
	    [] { return !SDL_GetKeyState(nullptr)[SDLK_UP] && !SDL_GetKeyState(nullptr)[SDLK_LEFT]; }));
}

TEST_F(editor_input, the_pointer_is_read_in_game_pixels)
{
	editor& e = open("test.cfg");
	gui_test::xtest_input in;
	ASSERT_TRUE(in.ok());
	in.move(123, 45);
	int x = -1, y = -1;
	ASSERT_TRUE(pump_until([&] {
		e.get_mouse_state(&x, &y);
		// Integer scaling from window to game pixels: with a screen 800 wide in a view of 1600,
		// 123 would read as 61. The start value -1 can never match, so the wait ends only on a
		// real reading.
		return x == 123 * graphics::screen_width() / preferences::view_width();
	}));
	EXPECT_EQ(y, 45 * graphics::screen_height() / preferences::view_height());
	in.press(3);
	// Null pointers are passed where only the button mask is wanted. SDL_BUTTON(3) is the bit of
	// the right button.
	ASSERT_TRUE(pump_until([&] { return (e.get_mouse_state(nullptr, nullptr) & SDL_BUTTON(3)) != 0; }));
	in.release(3);
	ASSERT_TRUE(pump_until([&] { return e.get_mouse_state(nullptr, nullptr) == 0; }));
}

} // namespace

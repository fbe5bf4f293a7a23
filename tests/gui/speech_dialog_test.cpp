// Tests of the conversation box without a window: its lines, the reveal a character a cycle, the pages and
// answers by key, mouse and joystick, expiry, skipping and the speakers' sides.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "game/controls.hpp"
#include "game/pause_scope.hpp"
#include "game/preferences.hpp"
#include "gui/speech_dialog.hpp"

namespace
{

// Builds a key press with no modifiers held. The outer type and the one inside the key member
// share the same first byte of the SDL union, so both name the same event.
SDL_Event key(SDLKey sym)
{
	SDL_Event e;
	e.type = SDL_KEYDOWN;
	e.key.type = SDL_KEYDOWN;
	e.key.state = SDL_PRESSED;
	e.key.keysym.sym = sym;
	e.key.keysym.mod = KMOD_NONE;
	e.key.keysym.unicode = 0;
	e.key.keysym.scancode = 0;
	return e;
}

// Builds the events that key() does not. Whatever is neither a key release nor motion gets the
// mouse button fields, so a key press has to come from key() instead.
SDL_Event of_type(Uint8 type)
{
	SDL_Event e;
	e.type = type;
	if (type == SDL_KEYUP) {
		e.key = key(SDLK_a).key;
		// The struct copied from key() has just overwritten the shared type byte with SDL_KEYDOWN,
		// so the release type must be set after the copy.
		e.key.type = SDL_KEYUP;
	} else if (type == SDL_MOUSEMOTION) {
		e.motion.type = type;
		e.motion.x = 10;
		e.motion.y = 10;
	} else {
		e.button.type = type;
		e.button.button = SDL_BUTTON_LEFT;
		e.button.x = 10;
		e.button.y = 10;
	}
	return e;
}

// The idle joystick: no button down and no direction pushed. Passing it makes a cycle go by
// without input.
const speech_dialog::pad_state released;

speech_dialog::pad_state button(int n)
{
	speech_dialog::pad_state p;
	// One bit per button, so button 10 is the mask 0x400.
	p.buttons = 1u << n;
	return p;
}

speech_dialog::pad_state pointing(bool up)
{
	speech_dialog::pad_state p;
	p.up = up;
	p.down = !up;
	return p;
}

// Cycles until the visible text is shown whole; returns how many it took.
int reveal(speech_dialog& d)
{
	// The cap turns a reveal that never completes into a failure instead of a hang. ADD_FAILURE
	// does not leave the function, hence the break. Text that is already whole takes 0 cycles.
	int cycles = 0;
	while (!d.text_complete()) {
		d.process(released);
		if (++cycles > 10000) {
			ADD_FAILURE() << "the text is never shown";
			break;
		}
	}
	return cycles;
}

// Skipping is a state shared by all dialogs, so it is cleared on both sides of each test, even one
// that fails while skipping is on. Key bindings and the view size are not reset here; the tests
// that depend on them set them.
class speech_dialog_box : public ::testing::Test
{
  protected:
	void SetUp() override { stop_skipping_dialogs(); }
	void TearDown() override { stop_skipping_dialogs(); }
};

TEST_F(speech_dialog_box, starts_empty_with_answer_zero_and_no_expiry)
{
	speech_dialog d;
	EXPECT_FALSE(d.speaker());
	EXPECT_FALSE(d.left_side_speaking());
	EXPECT_TRUE(d.lines().empty());
	EXPECT_EQ(d.text_length(), 0);
	EXPECT_EQ(d.option_selected(), 0);
	EXPECT_EQ(d.option_width(), 150);
	EXPECT_EQ(d.expiration(), -1);
	EXPECT_EQ(d.pane_area().w(), 0);
	// With no expiry and no input even an empty dialog stays open, and each call counts as one
	// cycle.
	for (int i = 0; i < 500; ++i) {
		GTEST_ASSERT_FALSE(d.process(released));
	}
	EXPECT_EQ(d.cycle(), 500);
}

TEST_F(speech_dialog_box, text_is_cut_at_newlines_and_nowhere_else)
{
	// Each entry is cut on its own and empty pieces are dropped, whether they come from doubled,
	// leading or trailing newlines or from an empty entry.
	const struct {
		std::vector<std::string> text;
		std::vector<std::string> lines;
	} cases[] = {
	    {{"a\n\nb", "\nc\n"}, {"a", "b", "c"}},
	    {{"\n\n\n"}, {}},
	    {{}, {}},
	    {{"A line much longer than the box could ever hold on one row of the screen, kept whole"},
	     {"A line much longer than the box could ever hold on one row of the screen, kept whole"}},
	    {{"one", "", "two"}, {"one", "two"}},
	};
	for (const auto& c : cases) {
		speech_dialog d;
		d.set_text(c.text);
		EXPECT_EQ(d.lines(), c.lines) << c.text.size();
	}
}

TEST_F(speech_dialog_box, only_the_first_two_lines_are_revealed_a_byte_a_cycle)
{
	speech_dialog d;
	d.set_text({"abc\nde\nfghij"});
	// Newlines do not count: "abc" and "de" give 3 + 2 = 5, and "fghij" is left out until it
	// scrolls into view.
	EXPECT_EQ(d.text_length(), 5);
	for (int i = 1; i <= 5; ++i) {
		d.process(released);
		EXPECT_EQ(d.text_char(), i);
	}
	d.process(released);
	EXPECT_EQ(d.text_char(), 5);
	EXPECT_TRUE(d.text_complete());
	// New text starts again from nothing.
	d.set_text({"x"});
	EXPECT_EQ(d.text_char(), 0);
	// New text resets the reveal but not the cycle count, which still holds the 5 + 1 calls made
	// above.
	EXPECT_EQ(d.cycle(), 6);
}

TEST_F(speech_dialog_box, with_no_lines_the_first_key_or_click_ends_it)
{
	for (Uint8 type : {Uint8(SDL_KEYDOWN), Uint8(SDL_MOUSEBUTTONDOWN)}) {
		speech_dialog d;
		EXPECT_TRUE(d.key_press(type == SDL_KEYDOWN ? key(SDLK_a) : of_type(type))) << int(type);
	}
}

TEST_F(speech_dialog_box, three_lines_show_two_then_scroll_one_and_reveal_the_next)
{
	speech_dialog d;
	d.set_text({"first", "second", "third!"});
	d.process(released);
	EXPECT_FALSE(d.key_press(key(SDLK_a)));
	// A press during the reveal only completes it: one character was out, and now all 5 + 6 of
	// "first" and "second" are.
	EXPECT_EQ(d.text_char(), 11);
	// The next press scrolls: the old second line stays shown whole.
	EXPECT_FALSE(d.key_press(of_type(SDL_MOUSEBUTTONDOWN)));
	EXPECT_EQ(d.lines(), (std::vector<std::string>{"second", "third!"}));
	// The count restarts at the 6 characters of "second", so only the 6 of "third!" remain to be
	// revealed.
	EXPECT_EQ(d.text_char(), 6);
	EXPECT_EQ(reveal(d), 6);
	EXPECT_TRUE(d.key_press(key(SDLK_a)));
}

TEST_F(speech_dialog_box, releases_motion_and_other_events_never_change_it)
{
	for (Uint8 type : {Uint8(SDL_KEYUP), Uint8(SDL_MOUSEMOTION), Uint8(SDL_MOUSEBUTTONUP)}) {
		for (bool with_answers : {false, true}) {
			speech_dialog d;
			d.set_text({"ab"});
			if (with_answers) {
				d.set_options({"Yes", "No"});
			}
			// Each event is tried before and after the reveal, because a press means something
			// different in each state: first it completes the text, later it scrolls, ends or
			// answers.
			EXPECT_FALSE(d.key_press(of_type(type))) << int(type);
			EXPECT_EQ(d.text_char(), 0) << int(type);
			reveal(d);
			EXPECT_FALSE(d.key_press(of_type(type))) << int(type);
			EXPECT_EQ(d.option_selected(), 0) << int(type);
		}
	}
}

TEST_F(speech_dialog_box, answer_keys_follow_the_bindings)
{
	// Bindings are global and may have been changed by another test, so all four are set before
	// the table relies on them.
	controls::set_keycode(controls::CONTROL_UP, SDLK_UP);
	controls::set_keycode(controls::CONTROL_DOWN, SDLK_DOWN);
	controls::set_keycode(controls::CONTROL_JUMP, SDLK_a);
	controls::set_keycode(controls::CONTROL_TONGUE, SDLK_s);
	// The choice wraps both ways among three answers: Down three times goes 0, 1, 2, 0, and Up
	// from 0 goes to 2.
	const struct {
		std::vector<SDLKey> keys;
		int selected;
		bool finished;
	} cases[] = {
	    {{SDLK_RETURN}, 0, true},
	    {{SDLK_SPACE}, 0, true},
	    // The jump and tongue keys confirm as well.
	    {{SDLK_a}, 0, true},
	    {{SDLK_s}, 0, true},
	    {{SDLK_DOWN}, 1, false},
	    {{SDLK_DOWN, SDLK_DOWN, SDLK_DOWN}, 0, false},
	    {{SDLK_UP}, 2, false},
	    {{SDLK_DOWN, SDLK_RETURN}, 1, true},
	    // Escape is the runner's; other keys neither move nor confirm.
	    {{SDLK_ESCAPE}, 0, false},
	    {{SDLK_KP_ENTER}, 0, false},
	    {{SDLK_d}, 0, false},
	};
	for (const auto& c : cases) {
		speech_dialog d;
		d.set_text({"Which?"});
		d.set_options({"Yes", "Maybe", "No"});
		// Without this the first key of each case would only complete the text and leave the
		// choice alone.
		reveal(d);
		bool finished = false;
		for (SDLKey k : c.keys) {
			GTEST_ASSERT_FALSE(finished);
			finished = d.key_press(key(k));
		}
		EXPECT_EQ(d.option_selected(), c.selected) << c.keys.size() << " " << c.keys[0];
		EXPECT_EQ(finished, c.finished) << c.keys.size() << " " << c.keys[0];
	}
}

TEST_F(speech_dialog_box, rebound_direction_keys_move_the_choice)
{
	controls::set_keycode(controls::CONTROL_UP, SDLK_w);
	controls::set_keycode(controls::CONTROL_DOWN, SDLK_x);
	speech_dialog d;
	d.set_text({"Which?"});
	d.set_options({"Yes", "No"});
	reveal(d);
	EXPECT_FALSE(d.key_press(key(SDLK_x)));
	EXPECT_EQ(d.option_selected(), 1);
	EXPECT_FALSE(d.key_press(key(SDLK_DOWN)));
	// With two answers another step down would wrap to 0, so staying at 1 shows that the arrow key
	// no longer counts.
	EXPECT_EQ(d.option_selected(), 1);
	EXPECT_FALSE(d.key_press(key(SDLK_w)));
	EXPECT_EQ(d.option_selected(), 0);
	// The bindings outlive the dialog, so the arrows are put back for later tests.
	controls::set_keycode(controls::CONTROL_UP, SDLK_UP);
	controls::set_keycode(controls::CONTROL_DOWN, SDLK_DOWN);
}

TEST_F(speech_dialog_box, with_answers_the_lines_past_the_second_are_not_scrolled_to)
{
	speech_dialog d;
	d.set_text({"one", "two", "three"});
	d.set_options({"Yes", "No"});
	// The first key shows the two lines; a mouse press then does nothing.
	EXPECT_FALSE(d.key_press(key(SDLK_b)));
	EXPECT_TRUE(d.text_complete());
	EXPECT_FALSE(d.key_press(of_type(SDL_MOUSEBUTTONDOWN)));
	EXPECT_FALSE(d.key_press(key(SDLK_b)));
	EXPECT_EQ(d.lines().size(), 3u);
	EXPECT_TRUE(d.key_press(key(SDLK_RETURN)));
}

TEST_F(speech_dialog_box, new_answers_select_the_first_and_measure_no_less_than_150)
{
	speech_dialog d;
	d.set_options({"Yes", "No"});
	d.set_option_selected(1);
	d.set_options({"Left", "Right"});
	EXPECT_EQ(d.option_selected(), 0);
	EXPECT_EQ(d.option_width(), 150);
}

TEST_F(speech_dialog_box, the_mouse_chooses_in_the_answer_area_and_nothing_outside_it)
{
	preferences::set_view_width(800);
	preferences::set_view_height(600);
	speech_dialog d;
	d.set_options({"Yes", "Maybe", "No"});
	// The area: x from 800 - 150 - 155 = 495, width 190; y from 600 - 150 - 135 = 315, height 190.
	const struct {
		int x, y;
		bool inside;
		int selected;
	} cases[] = {
	    {495, 315, true, 0},   {684, 364, true, 0},   {500, 365, true, 1},
	    {600, 450, true, 2},   {600, 504, true, 3},   {494, 400, false, -1},
	    {685, 400, false, -1}, {600, 505, false, -1}, {600, 314, false, -1},
	};
	for (const auto& c : cases) {
		// Starting from 0 proves that the -1 expected outside the area is set by this call and not
		// left from the case before.
		d.set_option_selected(0);
		EXPECT_EQ(d.handle_mouse_move(c.x, c.y), c.inside) << c.x << "," << c.y;
		EXPECT_EQ(d.option_selected(), c.selected) << c.x << "," << c.y;
	}
}

TEST_F(speech_dialog_box, expiry_ends_it_on_that_cycle_and_the_joystick_leaves_it_alone)
{
	for (int expiration : {1, 3, 60}) {
		speech_dialog d;
		d.set_options({"Yes", "No"});
		d.set_expiration(expiration);
		int calls = 0;
		bool finished = false;
		while (!finished) {
			GTEST_ASSERT_LT(calls, 1000);
			// Buttons pressed and let go, the stick up and down: none counts.
			const speech_dialog::pad_state pad =
			    calls % 3 == 0 ? button(0) : (calls % 3 == 1 ? button(10) : pointing(calls % 2 == 0));
			finished = d.process(pad);
			++calls;
		}
		// The call that reaches the expiry is the one that returns true: with 3, two calls return
		// false and the third ends it. In the run of 60, button 0 is let go and pressed anew many
		// times, which would end a dialog without expiry.
		EXPECT_EQ(calls, expiration);
		EXPECT_EQ(d.option_selected(), 0);
	}
}

TEST_F(speech_dialog_box, a_joystick_button_held_when_it_opens_must_be_pressed_again)
{
	// Buttons 0 and 10 end a dialog without expiry; either one held from
	// before must first be let go, for as many cycles as it is held.
	for (int held : {0, 10}) {
		speech_dialog d;
		for (int cycle = 0; cycle < 5; ++cycle) {
			EXPECT_FALSE(d.process(button(held))) << held << " cycle " << cycle;
		}
		EXPECT_FALSE(d.process(released)) << held;
		EXPECT_TRUE(d.process(button(held))) << held;
	}
	// Another button neither ends it nor stands for one of the two.
	speech_dialog d;
	// This idle cycle lets the later press of button 10 count. Button 10 may follow button 1
	// directly, since it was itself up the cycle before.
	EXPECT_FALSE(d.process(released));
	EXPECT_FALSE(d.process(button(1)));
	EXPECT_FALSE(d.process(button(1)));
	EXPECT_TRUE(d.process(button(10)));
}

TEST_F(speech_dialog_box, the_joystick_moves_the_choice_once_per_push)
{
	speech_dialog d;
	d.set_options({"Yes", "Maybe", "No"});
	// Pointing down from the start does not count until let go.
	d.process(pointing(false));
	EXPECT_EQ(d.option_selected(), 0);
	d.process(released);
	d.process(pointing(false));
	d.process(pointing(false));
	// Two cycles of the same push move the choice only once, from 0 to 1.
	EXPECT_EQ(d.option_selected(), 1);
	d.process(released);
	d.process(pointing(true));
	d.process(released);
	d.process(pointing(true));
	// Two separate pushes up go from 1 to 0 and then wrap to 2; without the release between them
	// the second would not count.
	EXPECT_EQ(d.option_selected(), 2);
}

TEST_F(speech_dialog_box, skipping_ends_it_at_once_without_a_cycle)
{
	speech_dialog d;
	d.set_text({"Long"});
	start_skipping_dialogs();
	EXPECT_TRUE(d.process(released));
	// The overload that takes no joystick state obeys skipping too.
	EXPECT_TRUE(d.process());
	EXPECT_EQ(d.cycle(), 0);
	EXPECT_EQ(d.text_char(), 0);
	stop_skipping_dialogs();
	// The same dialog carries on normally once skipping stops, as being skipped left nothing
	// changed in it.
	EXPECT_FALSE(d.process(released));
	EXPECT_EQ(d.cycle(), 1);
}

TEST_F(speech_dialog_box, speakers_take_alternate_sides)
{
	speech_dialog d;
	d.set_speaker_and_flip_side(entity_ptr());
	EXPECT_TRUE(d.left_side_speaking());
	d.set_speaker_and_flip_side(entity_ptr());
	EXPECT_FALSE(d.left_side_speaking());
	// The side stays as it was although true is passed: set_speaker leaves it alone, and only the
	// flipping call and set_side change it here.
	d.set_speaker(entity_ptr(), true);
	EXPECT_FALSE(d.left_side_speaking());
	d.set_side(true);
	EXPECT_TRUE(d.left_side_speaking());
}

} // namespace

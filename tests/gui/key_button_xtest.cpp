// Key buttons, the keys' display names and the controls dialog in the program's window, with real clicks and
// keys through the X server; then the game's controls read the key bound in the dialog.
#include "support/gui_window.hpp"

#include "game/controls.hpp"
#include "formula/constant_sources.hpp"
#include "gui/controls_dialog.hpp"
#include "gui/key_button.hpp"

#include <cstring>

namespace
{

// Drives one key button and then the whole controls dialog with X server input, and checks both
// what they show and what the controls store. The first tests feed events straight to a button
// through gui_test::deliver. The dialog tests hand a list of steps to a modal_feeder before
// show_controls_dialog blocks, and look at the results after it returns. The bindings and the
// dialog's buttons are shared by the tests, so the dialog fixture puts the jump binding back and
// releases the buttons after each one.
typedef gui_test::gui_window_test key_button_xtest;

// Keys with long names get abbreviations, punctuation is spelled as a word, and a value outside
// the named constants falls back to "UKEY" instead of an empty name.
TEST_F(key_button_xtest, key_names_are_short_and_upper_case)
{
	struct name_case {
		SDLKey key;
		const char* name;
	};
	const name_case cases[] = {
	    {SDLK_a, "A"},
	    {SDLK_SPACE, "SPACE"},
	    {SDLK_LSHIFT, "LSHIFT"},
	    {SDLK_RCTRL, "RCTRL"},
	    {SDLK_PRINT, "PSCREEN"},
	    {SDLK_SYSREQ, "SREQ"},
	    {SDLK_CAPSLOCK, "CAPS"},
	    {SDLK_PAGEDOWN, "PGDN"},
	    {SDLK_PAGEUP, "PGUP"},
	    {SDLK_BACKSPACE, "BKSP"},
	    {SDLK_DELETE, "DEL"},
	    {SDLK_INSERT, "INS"},
	    {SDLK_HASH, "HASH"},
	    {SDLK_LESS, "LESS"},
	    {SDLK_GREATER, "GREATER"},
	    {SDLK_CARET, "CARET"},
	    {SDLK_NUMLOCK, "NUM"},
	    {SDLK_MODE, "ALTGR"},
	    {SDLK_COMPOSE, "COMP"},
	    {SDLK_UP, "\xE2\x86\x91"},
	    {SDLK_DOWN, "\xE2\x86\x93"},
	    {SDLK_RIGHT, "\xE2\x86\x92"},
	    {SDLK_LEFT, "\xE2\x86\x90"},
	    {SDLK_F1, "F1"},
	    {SDLK_1, "1"},
	    {SDLKey(400), "UKEY"},
	};
	for (const name_case& c : cases) {
		EXPECT_EQ(gui::get_key_name(c.key), c.name) << int(c.key);
	}
	// The formula key constants name the bound keys with it.
	EXPECT_EQ(game_logic::get_constant_sources().get_key_name(SDLK_LSHIFT), "LSHIFT");
}

// The button covers 100 to 169 across and 100 to 159 down, so 130,130 lies on it while 300,300 and
// 400,400 miss. Press and release are delivered separately because only the release completes a
// click and starts the capture.
TEST_F(key_button_xtest, a_click_captures_the_next_key_but_never_return_or_escape)
{
	gui::key_button b(SDLK_d, gui::BUTTON_RESOLUTION_DOUBLE);
	b.set_dim(70, 60);
	b.set_loc(100, 100);
	EXPECT_EQ(b.shown_name(), "D");
	input().move(130, 130);
	input().press();
	EXPECT_EQ(gui_test::deliver(b), 0) << "the press is not claimed";
	EXPECT_EQ(b.current_frame(), framed_gui_element::get("regular_button_pressed"));
	input().release();
	EXPECT_EQ(gui_test::deliver(b), 1) << "the click is";
	EXPECT_TRUE(b.capturing());
	EXPECT_EQ(b.shown_name(), "...");
	// Moving over it while capturing keeps the frame.
	input().move(300, 300);
	gui_test::deliver(b);
	EXPECT_EQ(b.current_frame(), framed_gui_element::get("regular_button_focus"));

	// Both refused keys are tried within one capture, so Return arrives after Escape has already
	// failed to end it. While capturing, only the shown name changes to "..."; get_key still gives
	// the old key.
	for (KeySym k : {XK_Escape, XK_Return}) {
		input().key(k);
		EXPECT_EQ(gui_test::deliver(b), 0);
		EXPECT_TRUE(b.capturing());
		EXPECT_EQ(b.shown_name(), "...");
		EXPECT_EQ(b.get_key(), SDLK_d);
	}
	input().key(XK_s);
	EXPECT_GE(gui_test::deliver(b), 1) << "the captured key is claimed";
	EXPECT_FALSE(b.capturing());
	EXPECT_EQ(b.shown_name(), "S");
	EXPECT_EQ(b.get_key(), SDLK_s);

	// Capture again, then a click elsewhere restores the name.
	input().move(130, 130);
	input().press();
	input().release();
	gui_test::deliver(b);
	EXPECT_EQ(b.shown_name(), "...");
	// A click off the button gives up the capture: the name returns to that of the key still held,
	// here S from the capture before.
	input().move(400, 400);
	input().press();
	input().release();
	gui_test::deliver(b);
	EXPECT_FALSE(b.capturing());
	EXPECT_EQ(b.shown_name(), "S");
	EXPECT_EQ(b.get_key(), SDLK_s);
}

// The window pixel at the middle of a control's key button in the open dialog.
int key_x(int control)
{
	// 200 is the dialog's left edge and 35 half a button's width, so a button at x 85 is clicked
	// at 320. The button must exist already, which is why the tests call this inside the feeder's
	// steps and not while building the list.
	return 200 + gui::control_key_button(control)->x() + 35;
}
int key_y(int control)
{
	return 60 + gui::control_key_button(control)->y() + 30;
}

// The dialog with a view of 800 by 600: at (200, 60); the jump key button and
// "Back" found from the layout once it is open.
class controls_dialog_xtest : public gui_test::gui_window_test
{
  protected:
	void SetUp() override
	{
		gui_window_test::SetUp();
		saved_jump_ = controls::get_keycode(controls::CONTROL_JUMP);
	}
	void TearDown() override
	{
		// The binding outlives a test, so without this a key bound here would reach whichever test
		// runs next. The buttons go before the base fixture is torn down.
		controls::set_keycode(controls::CONTROL_JUMP, saved_jump_);
		gui::release_control_key_buttons();
		gui_window_test::TearDown();
	}
	int saved_jump_ = 0;
};

// The layout of the dialog: "Back" centred below the jump row.
const int back_x = 200 + 200;
int back_y()
{
	// From the jump button's top: 60 for the button's own height, three gaps of 10, then 30 more
	// to land inside "Back".
	return 60 + gui::control_key_button(controls::CONTROL_JUMP)->y() + 60 + 3 * 10 + 30;
}

// The binding starts as a, so finding z afterwards proves that "Back" stored it. Each press and
// release is a step of its own, and the steps follow the order a player would use: open the
// capture, give the key, then leave.
TEST_F(controls_dialog_xtest, clicking_jump_pressing_z_and_back_binds_z_and_play_obeys_it)
{
	controls::set_keycode(controls::CONTROL_JUMP, SDLK_a);
	gui_test::modal_feeder feeder({
	    [](gui_test::xtest_input& in) {
		    in.move(key_x(controls::CONTROL_JUMP), key_y(controls::CONTROL_JUMP));
	    },
	    [](gui_test::xtest_input& in) { in.press(); },
	    [](gui_test::xtest_input& in) { in.release(); },
	    [](gui_test::xtest_input& in) { in.key(XK_z); },
	    [](gui_test::xtest_input& in) { in.move(back_x, back_y()); },
	    [](gui_test::xtest_input& in) { in.press(); },
	    [](gui_test::xtest_input& in) { in.release(); },
	});
	gui::show_controls_dialog();
	feeder.finish();
	GTEST_ASSERT_TRUE(feeder.input_ok());
	EXPECT_FALSE(feeder.timed_out());
	EXPECT_EQ(controls::get_keycode(controls::CONTROL_JUMP), SDLK_z);
	EXPECT_EQ(controls::get_keycode(controls::CONTROL_LEFT), SDLK_LEFT) << "the others stored unchanged";
	EXPECT_EQ(gui::control_key_button(controls::CONTROL_JUMP)->get_key(), SDLK_z);

	// Play: z held is the jump control now; a is nothing.
	controls::new_level(0, 1, 0);
	// The key press has to be taken from the queue before the controls are read, and z stays down
	// until the flags are filled. The release is taken too, so that no held key is left for later
	// tests. The flags start false, so a true one was set by this cycle.
	input().key_down(XK_z);
	gui_test::take_events();
	controls::read_local_controls();
	bool flags[controls::NUM_CONTROLS] = {};
	controls::get_controls_for_cycle(1, 0, flags);
	input().key_up(XK_z);
	gui_test::take_events();
	EXPECT_TRUE(flags[controls::CONTROL_JUMP]);
	EXPECT_FALSE(flags[controls::CONTROL_ATTACK]);
}

// Pressing z ends the capture, so the Escape that follows closes the dialog. The button then holds
// z while the stored binding is still a: the button's key reaches the controls through "Back", not
// at the moment of capture.
TEST_F(controls_dialog_xtest, escape_instead_of_back_keeps_the_old_key)
{
	controls::set_keycode(controls::CONTROL_JUMP, SDLK_a);
	gui_test::modal_feeder feeder({
	    [](gui_test::xtest_input& in) {
		    in.move(key_x(controls::CONTROL_JUMP), key_y(controls::CONTROL_JUMP));
	    },
	    [](gui_test::xtest_input& in) { in.press(); },
	    [](gui_test::xtest_input& in) { in.release(); },
	    [](gui_test::xtest_input& in) { in.key(XK_z); },
	    [](gui_test::xtest_input& in) { in.key(XK_Escape); },
	});
	gui::show_controls_dialog();
	feeder.finish();
	EXPECT_FALSE(feeder.timed_out());
	EXPECT_EQ(gui::control_key_button(controls::CONTROL_JUMP)->get_key(), SDLK_z) << "the button took z";
	EXPECT_EQ(controls::get_keycode(controls::CONTROL_JUMP), SDLK_a) << "but the binding stays";
}

// The buttons are read after the dialog has closed, since they stay available until
// release_control_key_buttons. The columns are 80 apart, a button's width of 70 and a gap of 10.
TEST_F(controls_dialog_xtest, the_dialog_shows_the_current_bindings_in_an_inverted_t)
{
	controls::set_keycode(controls::CONTROL_JUMP, SDLK_q);
	gui_test::modal_feeder feeder({[](gui_test::xtest_input& in) { in.move(100, 100); },
	                               [](gui_test::xtest_input& in) { in.key(XK_Escape); }});
	gui::show_controls_dialog();
	feeder.finish();
	EXPECT_FALSE(feeder.timed_out());
	EXPECT_EQ(gui::control_key_button(controls::CONTROL_JUMP)->shown_name(), "Q");
	EXPECT_EQ(gui::control_key_button(controls::CONTROL_UP)->shown_name(), "\xE2\x86\x91");
	// Dialog coordinates: the left column at 85, the middle at 165, right at 245.
	EXPECT_EQ(gui::control_key_button(controls::CONTROL_LEFT)->x(), 85);
	EXPECT_EQ(gui::control_key_button(controls::CONTROL_UP)->x(), 165);
	EXPECT_EQ(gui::control_key_button(controls::CONTROL_DOWN)->x(), 165);
	EXPECT_EQ(gui::control_key_button(controls::CONTROL_RIGHT)->x(), 245);
	EXPECT_EQ(gui::control_key_button(controls::CONTROL_JUMP)->x(), 85);
	EXPECT_EQ(gui::control_key_button(controls::CONTROL_TONGUE)->x(), 165);
	EXPECT_EQ(gui::control_key_button(controls::CONTROL_LEFT)->y(),
	          gui::control_key_button(controls::CONTROL_RIGHT)->y());
	// y grows downwards, so the greater value puts the left key in the row below the up key.
	EXPECT_GT(gui::control_key_button(controls::CONTROL_LEFT)->y(),
	          gui::control_key_button(controls::CONTROL_UP)->y());
}

} // namespace

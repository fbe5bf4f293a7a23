// Tests of the message dialog without a display: word wrap, the reveal, keys, options and the quit request.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "game/message_dialog.hpp"
#include "game/sound.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"
#include "tests/game/support/runner_test_support.hpp"

namespace
{

// A line is measured from its start to the end of the next word, and the word joins only if that
// distance is below the capacity. A word longer than the capacity gets a line of its own and is
// not cut.
TEST(message_dialog_wrap, greedy_lines_by_capacity)
{
	struct wrap_case {
		const char* text;
		int capacity;
		std::vector<std::string> lines;
	};
	// In "aaaa bb cc" the second line starts at the blank, index 4, and "cc" ends at 10. That
	// distance of 6 fits a capacity of 7 but not one of 6. Runs of newlines make no empty lines,
	// and blanks are dropped at a line's start but kept after its last word.
	const wrap_case cases[] = {
	    {"hello world", 20, {"hello world"}},
	    {"hello world", 8, {"hello", "world"}},
	    // The distance to the word's end must stay below the capacity.
	    {"ab cd", 5, {"ab", "cd"}},
	    {"ab cd", 6, {"ab cd"}},
	    // Later lines count from the blank they start at.
	    {"aaaa bb cc", 6, {"aaaa", "bb", "cc"}},
	    {"aaaa bb cc", 7, {"aaaa", "bb cc"}},
	    {"a verylongwordhere b", 5, {"a", "verylongwordhere", "b"}},
	    {"verylongwordhere", 1, {"verylongwordhere"}},
	    {"one\n\n\ntwo", 40, {"one", "two"}},
	    {"one two\nthree four", 40, {"one two", "three four"}},
	    {"  lead", 40, {"lead"}},
	    {"end   ", 40, {"end   "}},
	    {"end\n  ", 40, {"end"}},
	    {"a\tb c", 40, {"a\tb c"}},
	    {"", 40, {}},
	    {"   ", 40, {}},
	};
	for (const wrap_case& c : cases) {
		EXPECT_EQ(message_dialog::wrap(c.text, c.capacity), c.lines)
		    << '"' << c.text << "\" / " << c.capacity;
	}
}

// The key state array, the SDL event queue and the current dialog are shared by the whole program,
// so each test starts and ends with them cleared. Video is started once for the suite.
class message_dialog_test : public ::testing::Test
{
  protected:
	static void SetUpTestSuite() { runner_test::start_headless_video(); }
	static void TearDownTestSuite()
	{
		message_dialog::clear();
		runner_test::stop_headless_video();
	}
	void SetUp() override
	{
		int count = 0;
		// SDL 1.2 hands out a pointer to its own key array, so writing a 1 there makes a key look
		// held without any event. The array has one byte a key, which lets the count serve as the
		// size for memset.
		keys_ = SDL_GetKeyState(&count);
		count_ = count;
		std::memset(keys_, 0, count_);
		drain();
	}
	void TearDown() override
	{
		std::memset(keys_, 0, count_);
		message_dialog::clear();
		drain();
	}

	static void drain()
	{
		SDL_Event e;
		while (SDL_PollEvent(&e)) {
		}
	}
	// Queues a key press only: no release follows and the key array stays as it was, so a pushed
	// key never counts as held. SDL copies the event into its queue, so a local one will do.
	static void push_key(int key, SDLMod mod = KMOD_NONE)
	{
		SDL_Event e;
		std::memset(&e, 0, sizeof(e));
		e.type = SDL_KEYDOWN;
		e.key.keysym.sym = static_cast<SDLKey>(key);
		e.key.keysym.mod = mod;
		SDL_PushEvent(&e);
	}
	static int total_chars(const message_dialog& d)
	{
		int total = 0;
		for (int i = 0; i != d.num_lines(); ++i) {
			total += d.line_chars(i);
		}
		return total;
	}

	Uint8* keys_ = nullptr;
	int count_ = 0;
};


TEST_F(message_dialog_test, shown_centred_three_lines_high_and_wrapped_to_its_width)
{
	const std::string text = "The grasshopper sat on the log and thought about the long road to the cottage, "
	                         "and about the stairs to the sky.";
	message_dialog::show_modal(text);
	message_dialog* d = message_dialog::current();
	ASSERT_NE(d, nullptr);
	const int h = 3 * font::char_height(22);
	// 325 is half the width of 650. The height comes from the font, so the test holds for whatever
	// size the font reports.
	EXPECT_EQ(d->area(),
	          rect(graphics::screen_width() / 2 - 325, graphics::screen_height() / 2 - h / 2, 650, h));
	EXPECT_EQ(d->num_lines(),
	          static_cast<int>(message_dialog::wrap(text, 650 / font::char_width(22)).size()));
	// With a single line the comparison above would say little about wrapping.
	EXPECT_GT(d->num_lines(), 1);
	for (int i = 0; i != d->num_lines(); ++i) {
		EXPECT_GT(d->line_chars(i), 0) << d->line_text(i);
	}
	// A second dialog replaces the first.
	message_dialog::show_modal("Short.");
	// The dialog d pointed to has been replaced, so the new one is fetched again instead of using
	// d.
	EXPECT_NE(message_dialog::current(), nullptr);
	EXPECT_EQ(message_dialog::current()->num_lines(), 1);
	message_dialog::clear();
	EXPECT_EQ(message_dialog::current(), nullptr);
}

TEST_F(message_dialog_test, one_character_every_three_frames_or_every_frame_while_a_key_is_held)
{
	for (bool held : {false, true}) {
		message_dialog::show_modal("Two words\nand a second line");
		message_dialog* d = message_dialog::current();
		ASSERT_EQ(d->num_lines(), 2);
		const int chars = total_chars(*d);
		// The run without a key comes first, so nothing has to be released between the two;
		// TearDown clears the key.
		keys_[SDLK_x] = held ? 1 : 0;
		int frames = 0;
		// The limit ends the loop if the dialog never completes, and the frame count below then
		// fails instead of the test hanging.
		while (!d->complete() && frames < 10000) {
			d->process();
			++frames;
			// Checks when the first character appears, which the total alone would not show.
			if (frames == (held ? 1 : 3)) {
				EXPECT_EQ(d->text_char(), 1) << held;
			}
		}
		EXPECT_EQ(frames, chars * (held ? 1 : 3)) << held;
		EXPECT_EQ(d->text_line(), 2);
		EXPECT_EQ(d->text_char(), 0);
	}
}

TEST_F(message_dialog_test, keys_while_revealing_do_nothing_then_any_key_closes)
{
	message_dialog::show_modal("Hello there");
	message_dialog* d = message_dialog::current();
	// Both keys are queued before the first frame, so they arrive while the text is still being
	// revealed and are used up without effect.
	push_key(SDLK_SPACE);
	push_key(SDLK_RETURN);
	d->process();
	ASSERT_EQ(message_dialog::current(), d);
	EXPECT_FALSE(d->complete());
	// A quit request is dropped with everything else that is not a key.
	SDL_Event quit;
	std::memset(&quit, 0, sizeof(quit));
	quit.type = SDL_QUIT;
	SDL_PushEvent(&quit);
	while (!d->complete()) {
		d->process();
	}
	ASSERT_EQ(message_dialog::current(), d);
	SDL_Event left;
	EXPECT_EQ(SDL_PollEvent(&left), 0) << "the quit request stayed queued";
	// Two keys in one frame: the first closes the dialog, and the second must still be in the
	// queue afterwards.
	push_key(SDLK_a);
	push_key(SDLK_b);
	d->process();
	EXPECT_EQ(message_dialog::current(), nullptr);
	// Events after the closing key stay for the game.
	SDL_Event next;
	ASSERT_EQ(SDL_PollEvent(&next), 1);
	EXPECT_EQ(next.key.keysym.sym, SDLK_b);
}

TEST_F(message_dialog_test, a_hot_key_or_a_modifier_alone_does_not_close_a_shown_dialog)
{
	message_dialog::show_modal("Hello there");
	message_dialog* d = message_dialog::current();
	while (!d->complete()) {
		d->process();
	}
	// Ctrl+M changes the program's mute state, so the old value is kept here and put back below.
	const bool muted = sound::muted();
	push_key(SDLK_LCTRL, KMOD_LCTRL);
	push_key(SDLK_p, KMOD_LCTRL);
	push_key(SDLK_w, KMOD_RCTRL);
	push_key(SDLK_p, KMOD_LALT);
	push_key(SDLK_RSHIFT);
	push_key(SDLK_m, KMOD_LCTRL);
	// One call takes all six presses. The Ctrl+M comes last, so its effect also shows that none
	// before it stopped the reading.
	d->process();
	ASSERT_EQ(message_dialog::current(), d);
	EXPECT_NE(sound::muted(), muted) << "Ctrl+M did not mute as in play";
	sound::mute(muted);
	push_key(SDLK_a);
	d->process();
	EXPECT_EQ(message_dialog::current(), nullptr);
}

TEST_F(message_dialog_test, closing_a_dialog_of_ones_own_leaves_the_current_one)
{
	message_dialog::show_modal("On screen");
	message_dialog* shown = message_dialog::current();
	// This dialog is never made the current one. Only its own process() runs from here on, so it
	// is the one that receives the Return key.
	message_dialog own("Mine", rect(0, 0, 650, 60));
	while (!own.complete()) {
		own.process();
	}
	push_key(SDLK_RETURN);
	own.process();
	EXPECT_EQ(message_dialog::current(), shown);
	message_dialog::clear();
}

TEST_F(message_dialog_test, up_and_down_move_the_selection_round_the_options)
{
	const std::vector<std::string> options = {"Yes", "No", "Maybe"};
	message_dialog::show_modal("Go on?", &options);
	message_dialog* d = message_dialog::current();
	struct move {
		int key;
		int selected;
	};
	// The selection starts at 0 of three options: Up wraps to 2, then 1, and Down gives 2, wraps
	// to 0, then 1. Five frames reveal one character of "Go on?", so all of this happens during
	// the reveal.
	const move moves[] = {{SDLK_UP, 2}, {SDLK_UP, 1}, {SDLK_DOWN, 2}, {SDLK_DOWN, 0}, {SDLK_DOWN, 1}};
	for (const move& m : moves) {
		push_key(m.key);
		d->process();
		ASSERT_EQ(message_dialog::current(), d);
		EXPECT_EQ(d->selected_option(), m.selected);
	}
	while (!d->complete()) {
		d->process();
	}
	// Arrows still move once the text is shown; another key closes.
	push_key(SDLK_UP);
	d->process();
	ASSERT_EQ(message_dialog::current(), d);
	EXPECT_EQ(d->selected_option(), 0);
	push_key(SDLK_RETURN);
	d->process();
	EXPECT_EQ(message_dialog::current(), nullptr);
}

TEST_F(message_dialog_test, without_options_the_arrows_close_a_shown_dialog_like_any_key)
{
	message_dialog::show_modal("Hi");
	message_dialog* d = message_dialog::current();
	// The first Down comes during the reveal and is dropped; the same key closes the dialog once
	// the text is complete.
	push_key(SDLK_DOWN);
	d->process();
	ASSERT_EQ(message_dialog::current(), d);
	while (!d->complete()) {
		d->process();
	}
	push_key(SDLK_DOWN);
	d->process();
	EXPECT_EQ(message_dialog::current(), nullptr);
}

TEST_F(message_dialog_test, an_empty_text_is_shown_at_once)
{
	message_dialog::show_modal("");
	message_dialog* d = message_dialog::current();
	// No text wraps to no lines, so the dialog is complete before any frame and the first key
	// closes it.
	EXPECT_EQ(d->num_lines(), 0);
	EXPECT_TRUE(d->complete());
	push_key(SDLK_a);
	d->process();
	EXPECT_EQ(message_dialog::current(), nullptr);
}

} // namespace

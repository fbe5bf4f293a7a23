// Tests of the conversation box without a window: the reveal, page and answer keys, lifetime, skipping
// and the alternating speaker sides.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "game/pause_scope.hpp"
#include "gui/speech_dialog.hpp"

namespace
{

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

// A box showing the text whole, with the given answers.
void show(speech_dialog& d, const std::vector<std::string>& text, const std::vector<std::string>& options)
{
	d.set_text(text);
	d.set_options(options);
	while (!d.text_complete()) {
		d.process();
	}
}

TEST(speech_dialog_box, starts_empty_with_answer_zero_and_no_lifetime)
{
	speech_dialog d;
	EXPECT_FALSE(d.speaker());
	EXPECT_TRUE(d.lines().empty());
	EXPECT_EQ(d.option_selected(), 0);
	EXPECT_EQ(d.expiration(), -1);
	// Without a lifetime it never ends by itself.
	for (int i = 0; i < 500; ++i) {
		GTEST_ASSERT_FALSE(d.process());
	}
}

TEST(speech_dialog_box, the_first_key_shows_the_whole_page_and_the_next_finishes_it)
{
	speech_dialog d;
	d.set_text({"A first paragraph that is long enough to need two lines in the box", "Second."});
	EXPECT_GE(d.lines().size(), 3u);
	EXPECT_FALSE(d.text_complete());
	d.process();
	EXPECT_FALSE(d.text_complete());
	EXPECT_FALSE(d.key_press(key(SDLK_a)));
	EXPECT_TRUE(d.text_complete());
	EXPECT_TRUE(d.key_press(key(SDLK_a)));
	// New text starts the reveal again.
	d.set_text({"Again"});
	EXPECT_FALSE(d.text_complete());
}

TEST(speech_dialog_box, wrapped_lines_keep_within_the_box_and_keep_every_word)
{
	speech_dialog d;
	const std::string text =
	    "one two three four five six seven eight nine ten eleven twelve thirteen fourteen";
	d.set_text({text});
	std::string joined;
	for (const std::string& line : d.lines()) {
		EXPECT_LT(static_cast<int>(line.size()), speech_dialog::line_capacity) << line;
		joined += (joined.empty() ? "" : " ") + line;
	}
	EXPECT_EQ(joined, text);
}

TEST(speech_dialog_box, answer_keys)
{
	const struct {
		std::vector<SDLKey> keys;
		int selected;
		bool finished;
	} cases[] = {
	    {{SDLK_RETURN}, 0, true},
	    {{SDLK_SPACE}, 0, true},
	    {{SDLK_KP_ENTER}, 0, true},
	    {{SDLK_DOWN}, 1, false},
	    {{SDLK_DOWN, SDLK_DOWN}, 2, false},
	    {{SDLK_DOWN, SDLK_DOWN, SDLK_DOWN}, 0, false},
	    {{SDLK_UP}, 2, false},
	    {{SDLK_DOWN, SDLK_RETURN}, 1, true},
	    // Backing out takes the last answer.
	    {{SDLK_ESCAPE}, 2, true},
	    // Other keys neither move nor confirm while answers are offered.
	    {{SDLK_a}, 0, false},
	};
	for (const auto& c : cases) {
		speech_dialog d;
		show(d, {"Which?"}, {"Yes", "Maybe", "No"});
		bool finished = false;
		for (SDLKey k : c.keys) {
			GTEST_ASSERT_FALSE(finished);
			finished = d.key_press(key(k));
		}
		EXPECT_EQ(d.option_selected(), c.selected) << c.keys.size();
		EXPECT_EQ(finished, c.finished) << c.keys.size();
	}
}

TEST(speech_dialog_box, keys_before_the_text_is_shown_do_not_choose)
{
	speech_dialog d;
	d.set_text({"Which?"});
	d.set_options({"Yes", "No"});
	EXPECT_FALSE(d.key_press(key(SDLK_DOWN)));
	EXPECT_EQ(d.option_selected(), 0);
	EXPECT_TRUE(d.text_complete());
	// An empty list removes the answers: any key ends the page.
	d.set_options({});
	EXPECT_TRUE(d.options().empty());
	EXPECT_TRUE(d.key_press(key(SDLK_a)));
}

TEST(speech_dialog_box, new_answers_select_the_first)
{
	speech_dialog d;
	show(d, {"Which?"}, {"Yes", "No"});
	d.set_option_selected(1);
	d.set_options({"Left", "Right"});
	EXPECT_EQ(d.option_selected(), 0);
}

TEST(speech_dialog_box, a_lifetime_counts_processed_cycles)
{
	const struct {
		int expiration;
		int finishes_at;
	} cases[] = {{1, 1}, {3, 3}, {100, 100}};
	for (const auto& c : cases) {
		speech_dialog d;
		d.set_expiration(c.expiration);
		int cycles = 0;
		while (!d.process()) {
			GTEST_ASSERT_LT(++cycles, 1000);
		}
		EXPECT_EQ(cycles + 1, c.finishes_at) << c.expiration;
	}
}

TEST(speech_dialog_box, skipping_ends_every_dialog_at_once)
{
	speech_dialog d;
	start_skipping_dialogs();
	EXPECT_TRUE(d.process());
	stop_skipping_dialogs();
	EXPECT_FALSE(d.process());
}

TEST(speech_dialog_box, consecutive_speakers_take_alternate_sides)
{
	speech_dialog d;
	d.set_speaker_and_flip_side(entity_ptr());
	const bool first = d.left_side_speaking();
	d.set_speaker_and_flip_side(entity_ptr());
	EXPECT_NE(d.left_side_speaking(), first);
	d.set_speaker_and_flip_side(entity_ptr());
	EXPECT_EQ(d.left_side_speaking(), first);
	d.set_speaker(entity_ptr(), false);
	EXPECT_FALSE(d.left_side_speaking());
	d.set_speaker_and_flip_side(entity_ptr());
	EXPECT_TRUE(d.left_side_speaking());
}

TEST(speech_dialog_box, mouse_motion_alone_never_finishes_a_page)
{
	speech_dialog d;
	show(d, {"Read me"}, {});
	SDL_Event e;
	e.type = SDL_MOUSEMOTION;
	e.motion.type = SDL_MOUSEMOTION;
	e.motion.x = 10;
	e.motion.y = 10;
	EXPECT_FALSE(d.key_press(e));
	SDL_Event b;
	b.type = SDL_MOUSEBUTTONDOWN;
	b.button.type = SDL_MOUSEBUTTONDOWN;
	b.button.button = SDL_BUTTON_LEFT;
	b.button.x = 10;
	b.button.y = 10;
	EXPECT_TRUE(d.key_press(b));
}

} // namespace

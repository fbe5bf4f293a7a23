// Tests of the one-line text entry's editing: characters typed at the cursor, the editing keys, UTF-8 kept
// whole, and the events it leaves alone.
#include "gui/text_entry_widget.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

SDL_Event key(SDLKey sym, Uint16 unicode = 0)
{
	SDL_Event e;
	std::memset(&e, 0, sizeof(e));
	e.type = SDL_KEYDOWN;
	e.key.type = SDL_KEYDOWN;
	e.key.state = SDL_PRESSED;
	e.key.keysym.sym = sym;
	e.key.keysym.unicode = unicode;
	return e;
}

SDL_Event ch(Uint16 c)
{
	return key(c < 128 ? static_cast<SDLKey>(c) : SDLK_WORLD_0, c);
}

TEST(text_entry_widget, keys_edit_the_text_at_the_cursor)
{
	const struct {
		const char* name;
		std::vector<SDL_Event> keys;
		const char* text;
		std::size_t cursor;
	} cases[] = {
	    {"typing", {ch('a'), ch('b'), ch('c')}, "abc", 3},
	    {"backspace", {ch('a'), ch('b'), key(SDLK_BACKSPACE)}, "a", 1},
	    {"backspace at the start", {ch('a'), key(SDLK_HOME), key(SDLK_BACKSPACE)}, "a", 0},
	    {"insert in the middle", {ch('a'), ch('c'), key(SDLK_LEFT), ch('b')}, "abc", 2},
	    {"delete at the cursor", {ch('a'), ch('b'), key(SDLK_HOME), key(SDLK_DELETE)}, "b", 0},
	    {"delete at the end", {ch('a'), key(SDLK_DELETE)}, "a", 1},
	    {"left at the start", {key(SDLK_LEFT), ch('x')}, "x", 1},
	    {"right at the end", {ch('a'), key(SDLK_RIGHT), key(SDLK_RIGHT)}, "a", 1},
	    {"home and end", {ch('b'), key(SDLK_HOME), ch('a'), key(SDLK_END), ch('c')}, "abc", 3},
	    // Two bytes each: the cursor and the editing keys never split one.
	    {"utf-8 typed", {ch(0xE9), ch('x')}, "\xC3\xA9x", 3},
	    {"utf-8 backspace", {ch('a'), ch(0xE9), key(SDLK_BACKSPACE)}, "a", 1},
	    {"utf-8 left then delete", {ch(0xE9), ch(0x20AC), key(SDLK_LEFT), key(SDLK_DELETE)}, "\xC3\xA9", 2},
	    {"utf-8 home, right",
	     {ch(0x20AC), ch('z'), key(SDLK_HOME), key(SDLK_RIGHT), ch('-')},
	     "\xE2\x82\xAC-z",
	     4},
	    {"control characters are no text",
	     {ch('a'), key(SDLK_RETURN, '\r'), key(SDLK_ESCAPE, 27), key(SDLK_TAB, '\t'), key(SDLK_UP)},
	     "a",
	     1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		gui::text_entry_widget w;
		for (const SDL_Event& e : c.keys) {
			w.process_event(e, false);
		}
		EXPECT_EQ(w.text(), c.text);
		EXPECT_EQ(w.cursor(), c.cursor);
	}
}

TEST(text_entry_widget, claimed_and_other_events_are_left_alone)
{
	gui::text_entry_widget w;
	EXPECT_TRUE(w.process_event(ch('a'), false));
	EXPECT_FALSE(w.process_event(ch('b'), true));
	SDL_Event up = ch('c');
	up.type = SDL_KEYUP;
	up.key.type = SDL_KEYUP;
	EXPECT_FALSE(w.process_event(up, false));
	EXPECT_FALSE(w.process_event(key(SDLK_RETURN, '\r'), false));
	EXPECT_EQ(w.text(), "a");
}

TEST(text_entry_widget, set_text_puts_the_cursor_at_the_start)
{
	gui::text_entry_widget w;
	w.process_event(ch('z'), false);
	w.set_text("abc");
	EXPECT_EQ(w.text(), "abc");
	EXPECT_EQ(w.cursor(), 0u);
	w.process_event(ch('x'), false);
	EXPECT_EQ(w.text(), "xabc");
}

} // namespace

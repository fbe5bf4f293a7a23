// Tests of the text entry's editing: characters typed at the byte cursor, the editing keys, the events it
// claims and those it leaves to other listeners.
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
	    {"a, b, Left, x", {ch('a'), ch('b'), key(SDLK_LEFT), ch('x')}, "axb", 2},
	    {"backspace", {ch('a'), ch('b'), key(SDLK_BACKSPACE, 8)}, "a", 1},
	    {"backspace at the start", {ch('a'), key(SDLK_LEFT), key(SDLK_BACKSPACE, 8)}, "a", 0},
	    {"delete at the cursor",
	     {ch('a'), ch('b'), key(SDLK_LEFT), key(SDLK_LEFT), key(SDLK_DELETE, 127)},
	     "b",
	     0},
	    {"delete at the end", {ch('a'), key(SDLK_DELETE, 127)}, "a", 1},
	    {"delete before the last byte", {ch('a'), ch('b'), key(SDLK_LEFT), key(SDLK_DELETE, 127)}, "a", 1},
	    {"left at the start", {key(SDLK_LEFT), ch('x')}, "x", 1},
	    {"right at the end", {ch('a'), key(SDLK_RIGHT), key(SDLK_RIGHT)}, "a", 1},
	    // Home and End are no editing keys here.
	    {"home and end do nothing", {ch('b'), key(SDLK_HOME), ch('a'), key(SDLK_END), ch('c')}, "bac", 3},
	    // Only printable ASCII is typed: U+0141 would otherwise come out as its low byte, "A".
	    {"values above 126 type nothing", {ch(0x141), ch(0xE9), ch(0x20AC), ch('x')}, "x", 1},
	    {"a key without a character", {key(SDLK_F1), key(SDLK_LSHIFT), ch('y')}, "y", 1},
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

TEST(text_entry_widget, claims_printable_characters_only_and_keeps_claimed_events)
{
	gui::text_entry_widget w;
	EXPECT_TRUE(w.process_event(ch('a'), false));
	// A claimed event counts as claimed and changes nothing.
	EXPECT_TRUE(w.process_event(ch('b'), true));
	EXPECT_TRUE(w.process_event(key(SDLK_BACKSPACE, 8), true));
	SDL_Event up = ch('c');
	up.type = SDL_KEYUP;
	up.key.type = SDL_KEYUP;
	EXPECT_FALSE(w.process_event(up, false));
	EXPECT_FALSE(w.process_event(key(SDLK_RETURN, '\r'), false));
	EXPECT_FALSE(w.process_event(key(SDLK_LEFT), false)) << "editing keys stay free for other listeners";
	EXPECT_FALSE(w.process_event(key(SDLK_BACKSPACE, 8), false));
	EXPECT_FALSE(w.process_event(ch(0x141), false));
	// Left moved the cursor to the start, so Backspace had nothing to remove.
	EXPECT_EQ(w.text(), "a");
}

TEST(text_entry_widget, set_text_puts_the_cursor_at_the_start)
{
	gui::text_entry_widget w;
	w.process_event(ch('z'), false);
	w.set_text("hello");
	EXPECT_EQ(w.text(), "hello");
	EXPECT_EQ(w.cursor(), 0u);
	w.process_event(ch('X'), false);
	EXPECT_EQ(w.text(), "Xhello");
}

} // namespace

// Draws the text entry in a real window: its text in the "default" bitmap font split around the cursor bar,
// read back from the screen.
#include "../graphics/support/gl_window.hpp"

#include <cstring>

#include "gui/graphical_font.hpp"
#include "gui/text_entry_widget.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace
{

using graphics_test::read_pixel;

const std::uint32_t white = 0xFFFFFF;

class text_entry_gltest : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		graphics_test::gl_test::SetUp();
		// A fatal failure in the base SetUp returns only from that function, so without this check
		// the font and GL calls below would still run after it had failed.
		if (HasFatalFailure()) {
			return;
		}
		graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
		// Blue differs from the white text and from black, so a pixel that reads 0x0000FF has not
		// been drawn on.
		glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		glColor4ub(255, 255, 255, 255);
	}
	// The clear colour belongs to the GL context, so the blue would otherwise stay in force for
	// whatever uses that context next.
	void TearDown() override { glClearColor(0.0f, 0.0f, 0.0f, 1.0f); }
};

SDL_Event typed(char c)
{
	SDL_Event e;
	std::memset(&e, 0, sizeof(e));
	e.type = SDL_KEYDOWN;
	e.key.keysym.sym = static_cast<SDLKey>(c);
	e.key.keysym.unicode = static_cast<Uint16>(c);
	return e;
}

// Both ranges are half-open: x2 and y2 are not read, and an empty range gives false. Only exact
// white counts as lit.
bool lit_between(int x1, int x2, int y1, int y2)
{
	for (int x = x1; x < x2; ++x) {
		for (int y = y1; y < y2; ++y) {
			if (read_pixel(x, y) == white) {
				return true;
			}
		}
	}
	return false;
}

TEST_F(text_entry_gltest, text_around_the_cursor_bar)
{
	gui::text_entry_widget w;
	w.set_loc(20, 30);
	for (char c : std::string("hi")) {
		w.process_event(typed(c), false);
	}
	// Left moves the cursor from 2 back to 1, which makes "h" the head and "i" the tail.
	SDL_Event left;
	std::memset(&left, 0, sizeof(left));
	left.type = SDL_KEYDOWN;
	left.key.keysym.sym = SDLK_LEFT;
	w.process_event(left, false);
	w.draw();
	const const_graphical_font_ptr font = graphical_font::get("default");
	ASSERT_TRUE(font);
	// The positions checked below all build on this width, so the scale of 2 has to match the one
	// the widget draws with.
	const int head_w = font->dimensions("h", 2).w();
	GTEST_ASSERT_GT(head_w, 0);

	// The bar: 2 pixels wide, 28 high, 2 pixels right of the head.
	EXPECT_EQ(read_pixel(20 + head_w + 2, 30), white) << "cursor bar top";
	EXPECT_EQ(read_pixel(20 + head_w + 3, 57), white) << "cursor bar bottom";
	EXPECT_EQ(read_pixel(20 + head_w + 2, 58), 0x0000FFu) << "28 pixels high";
	EXPECT_EQ(read_pixel(20 + head_w + 1, 45), 0x0000FFu) << "a gap before the bar";
	EXPECT_TRUE(lit_between(20, 20 + head_w, 30, 50)) << "the head left of the bar";
	EXPECT_TRUE(lit_between(20 + head_w + 4, 20 + head_w + 4 + font->dimensions("i", 2).w(), 30, 50))
	    << "the tail 4 pixels right of the head";
	// No box: the background shows around the text.
	EXPECT_EQ(read_pixel(200, 40), 0x0000FFu);

	// Invisible: nothing drawn.
	glClear(GL_COLOR_BUFFER_BIT);
	w.set_visible(false);
	w.draw();
	EXPECT_EQ(read_pixel(20 + head_w + 2, 30), 0x0000FFu);
}

TEST_F(text_entry_gltest, an_empty_text_draws_only_the_bar_left_of_the_position)
{
	gui::text_entry_widget w;
	w.set_loc(20, 30);
	w.draw();
	// With no head the bar covers columns 18 and 19 and ends just before the widget's x of 20.
	// After a head it begins 2 pixels past the head's end instead.
	EXPECT_EQ(read_pixel(18, 30), white);
	EXPECT_EQ(read_pixel(19, 57), white);
	EXPECT_EQ(read_pixel(20, 40), 0x0000FFu);
	EXPECT_EQ(read_pixel(17, 40), 0x0000FFu);
}

} // namespace

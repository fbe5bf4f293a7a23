// Draws the one-line text entry in a real window: its box, its text in the "default" bitmap font and the
// cursor after the text, read back from the screen.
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
		if (HasFatalFailure()) {
			return;
		}
		graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
		glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		glColor4ub(255, 255, 255, 255);
	}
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

TEST_F(text_entry_gltest, box_text_and_cursor)
{
	gui::text_entry_widget w;
	w.set_loc(20, 30);
	w.set_dim(200, 20);
	for (char c : std::string("hi")) {
		w.process_event(typed(c), false);
	}
	w.draw();
	const const_graphical_font_ptr font = graphical_font::get("default");
	ASSERT_TRUE(font);
	const int text_w = font->dimensions("hi", 2).w();
	ASSERT_GT(text_w, 0);

	EXPECT_EQ(read_pixel(20, 30), white) << "border";
	EXPECT_EQ(read_pixel(219, 49), white) << "border";
	// The box darkens what lies under it, and the text's glyph pixels are drawn.
	const std::uint32_t inside = read_pixel(200, 40);
	EXPECT_NE(inside, 0x0000FFu);
	EXPECT_LT(inside & 0xFF, 0xFFu);
	EXPECT_EQ(inside >> 8, 0u);
	bool text_pixel = false;
	for (int x = 23; x < 23 + text_w && !text_pixel; ++x) {
		for (int y = 33; y < 47 && !text_pixel; ++y) {
			text_pixel = read_pixel(x, y) == white;
		}
	}
	EXPECT_TRUE(text_pixel);
	EXPECT_EQ(read_pixel(23 + text_w, 40), white) << "cursor after the text";

	// Invisible: nothing drawn.
	glClear(GL_COLOR_BUFFER_BIT);
	w.set_visible(false);
	w.draw();
	EXPECT_EQ(read_pixel(20, 30), 0x0000FFu);
}

} // namespace

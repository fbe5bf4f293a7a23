// Draws the sample game's GUI art in a real window and reads the pixels back: frames, sections and bitmap text.
#include "../graphics/support/gl_window.hpp"

#include <cstdint>
#include <string>

#include "gui/framed_gui_element.hpp"
#include "gui/graphical_font.hpp"
#include "gui/gui_section.hpp"
#include "game/preferences.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace {

using graphics_test::read_pixel;

// The answer window's colours (see sample/tools/make_speech_art.py): the rim
// two texels in, darker in the corners, round the speech box's fill.
const std::uint32_t window_border = 0xDEB874;
const std::uint32_t window_interior = 0x553535;
const std::uint32_t window_corner = 0x967846;
const std::uint32_t white = 0xFFFFFF;

class gui_art_gltest : public graphics_test::gl_test
{
protected:
	void SetUp() override
	{
		graphics_test::gl_test::SetUp();
		if (HasFatalFailure()) {
			return; // no window: the art cannot be loaded
		}
		static const bool loaded = [] {
			const zml::node_ptr gui = zml::parse_zml_from_file("data/gui.cfg");
			gui_section::init(gui);
			framed_gui_element::init(gui);
			graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
			return true;
		}();
		ASSERT_TRUE(loaded);
		glColor4ub(255, 255, 255, 255);
	}
};

TEST_F(gui_art_gltest, frame_pieces_land_where_the_layout_says)
{
	struct frame_case {
		bool upscaled;
		int edge;
	};
	for (const frame_case c : {frame_case{true, 8}, frame_case{false, 4}}) {
		glClear(GL_COLOR_BUFFER_BIT);
		framed_gui_element::get("regular_window")->blit(10, 10, 100, 60, c.upscaled);
		const int e = c.edge;
		struct probe {
			int x, y;
			std::uint32_t colour;
		};
		const probe probes[] = {
		    {10 + e / 2, 10 + e / 2, window_corner},       {109 - e / 2, 69 - e / 2, window_corner},
		    {109 - e / 2, 10 + e / 2, window_corner},      {60, 10 + e / 2, window_border},
		    {10 + e / 2, 40, window_border},               {60, 69 - e / 2, window_border},
		    {60, 40, window_interior},                     {10 + e + 2, 10 + e + 2, window_interior},
		    {5, 5, 0x000000},                              {115, 40, 0x000000},
		};
		for (const probe& p : probes) {
			EXPECT_EQ(read_pixel(p.x, p.y), p.colour) << "(" << p.x << "," << p.y << ") upscaled " << c.upscaled;
		}
	}
}

TEST_F(gui_art_gltest, section_fills_its_target)
{
	glClear(GL_COLOR_BUFFER_BIT);
	const const_gui_section_ptr s = gui_section::get("achievements_main");
	s->blit(20, 20, s->width(), s->height());
	EXPECT_EQ(read_pixel(20 + s->width() / 2, 20 + s->height() / 2), 0x3C3C64u);
	EXPECT_EQ(read_pixel(20 + 1, 20 + 1), 0x3C3C64u);
	EXPECT_EQ(read_pixel(20 + s->width() + 2, 20 + 2), 0u);
}

TEST_F(gui_art_gltest, a_negative_width_mirrors_the_section_leftwards)
{
	// The speech box's side edge: its outline in the leftmost texel column,
	// its fill from the fifth on (see sample/tools/make_speech_art.py).
	const std::uint32_t outline = 0x221414, fill = 0x553535;
	const const_gui_section_ptr s = gui_section::get("speech_dialog_side_edge");
	const struct {
		int x, w;
		int outline_x, fill_x, empty_x;
	} cases[] = {
	    // Drawn as it is, rightwards from x.
	    {100, 32, 100, 131, 99},
	    // Mirrored: it ends at x, with the outline at its right.
	    {100, -32, 99, 68, 100},
	};
	for (const auto& c : cases) {
		glClear(GL_COLOR_BUFFER_BIT);
		s->blit(c.x, 20, c.w, 32);
		EXPECT_EQ(read_pixel(c.outline_x, 30), outline) << c.w;
		EXPECT_EQ(read_pixel(c.fill_x, 30), fill) << c.w;
		EXPECT_EQ(read_pixel(c.empty_x, 30), 0u) << c.w;
	}
}

TEST_F(gui_art_gltest, bitmap_text_draws_its_glyphs_and_reports_its_size)
{
	glClear(GL_COLOR_BUFFER_BIT);
	const const_graphical_font_ptr font = graphical_font::get("default");
	ASSERT_TRUE(font);
	const rect r = font->draw(100, 100, "A", 2);
	EXPECT_EQ(r, rect(100, 100, 10, 14));
	EXPECT_EQ(r, rect(100, 100, font->dimensions("A", 2).w(), font->dimensions("A", 2).h()));
	// " ### " on top, "#####" in the fourth row, each glyph pixel 2 by 2.
	EXPECT_EQ(read_pixel(104, 100), white);
	EXPECT_EQ(read_pixel(100, 100), 0u);
	EXPECT_EQ(read_pixel(100, 106), white);
	EXPECT_EQ(read_pixel(108, 107), white);
	EXPECT_EQ(read_pixel(104, 110), 0u);
	EXPECT_EQ(read_pixel(111, 101), 0u);

	// The current colour tints the glyphs.
	glColor4ub(255, 0, 0, 255);
	font->draw(100, 150, "A", 2);
	EXPECT_EQ(read_pixel(104, 150), 0xFF0000u);
	glColor4ub(255, 255, 255, 255);
}

TEST_F(gui_art_gltest, empty_text_makes_no_graphics_call)
{
	const const_graphical_font_ptr font = graphical_font::get("default");
	glBindTexture(GL_TEXTURE_2D, 0);
	graphics::texture::set_current_texture(0);
	const GLint before = graphics_test::bound_texture();
	EXPECT_EQ(font->draw(7, 9, "", 2), rect(7, 9, 0, 0));
	EXPECT_EQ(graphics_test::bound_texture(), before);
}

// The number of lit pixels in a w by h box.
int lit_pixels(int x, int y, int w, int h)
{
	int lit = 0;
	for (int row = 0; row < h; ++row) {
		for (int col = 0; col < w; ++col) {
			lit += read_pixel(x + col, y + row) != 0u ? 1 : 0;
		}
	}
	return lit;
}

TEST_F(gui_art_gltest, the_four_arrow_keys_names_are_drawn_alike_in_the_menu_font)
{
	// The Controls dialog names the arrow keys with these glyphs: left and right are the up and down
	// arrows turned on their side, as long and as heavy.
	const const_graphical_font_ptr font = graphical_font::get("door_label");
	ASSERT_TRUE(font);
	int lit[4] = {};
	const char* const arrows[4] = {"\u2190", "\u2191", "\u2192", "\u2193"};
	for (int n = 0; n < 4; ++n) {
		glClear(GL_COLOR_BUFFER_BIT);
		const rect r = font->draw(100, 100, arrows[n], 2);
		lit[n] = lit_pixels(96, 96, r.w() + 8, r.h() + 8);
		EXPECT_GT(lit[n], 0) << arrows[n];
	}
	EXPECT_EQ(lit[0], lit[1]) << "left against up";
	EXPECT_EQ(lit[2], lit[3]) << "right against down";
	EXPECT_EQ(font->dimensions("\u2190", 2).w(), font->dimensions("\u2191", 2).h());
}

// The marks a title may hold are drawn: the brackets mirror each other, and the backslash starts at the
// top left of its cell.
TEST_F(gui_art_gltest, the_sample_fonts_draw_quotes_backslashes_and_brackets)
{
	for (const char* id : {"default", "door_label", "white_outline"}) {
		const const_graphical_font_ptr font = graphical_font::get(id);
		ASSERT_TRUE(font) << id;
		const auto lit_in = [&font](const char* text, int* lit) {
			glClear(GL_COLOR_BUFFER_BIT);
			const rect r = font->draw(100, 100, text, 2);
			*lit = lit_pixels(96, 96, r.w() + 8, r.h() + 8);
			return r;
		};
		int quote = 0, backslash = 0, open = 0, close = 0;
		lit_in("\"", &quote);
		lit_in("[", &open);
		lit_in("]", &close);
		EXPECT_GT(quote, 0) << id;
		EXPECT_GT(open, 0) << id;
		EXPECT_EQ(open, close) << id;
		const rect b = lit_in("\\", &backslash);
		EXPECT_GT(backslash, 0) << id;
		EXPECT_NE(read_pixel(b.x(), b.y()), 0u) << id;
	}
}

TEST_F(gui_art_gltest, the_achievement_banner_holds_its_three_lines)
{
	// The banner is drawn from y 16 and its lines are written at y 6, 40 and 64 in the menu font: the
	// description, the last line, must end inside the banner's three pieces.
	const const_graphical_font_ptr font = graphical_font::get("door_label");
	ASSERT_TRUE(font);
	const int last_line_bottom = 64 + font->dimensions("(Keep your progress)", 2).h();
	for (const char* id : {"achievements_left", "achievements_main", "achievements_right"}) {
		const const_gui_section_ptr s = gui_section::get(id);
		EXPECT_GE(16 + s->height(), last_line_bottom) << id;
	}
}

} // namespace

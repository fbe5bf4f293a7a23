// Tests of TrueType text drawn in a real window, its render cache and measuring.
#include "graphics/font.hpp"
#include "graphics/font_internal.hpp"
#include "graphics/raster.hpp"

#include "tests/graphics/support/gl_window.hpp"

#include <gtest/gtest.h>

using graphics::texture;
using graphics_test::read_pixel;

namespace {

class text_test : public graphics_test::gl_test
{
};

SDL_Color rgb(Uint8 r, Uint8 g, Uint8 b, Uint8 unused = 0)
{
	const SDL_Color c = {r, g, b, unused};
	return c;
}

} // namespace

TEST_F(text_test, text_is_drawn_in_its_colour_inside_its_box)
{
	const texture t = font::render_text("HI", rgb(255, 255, 255), 24);
	ASSERT_TRUE(t.valid());
	graphics::blit_texture(t, 10, 10);
	int lit = 0;
	for (int y = 10; y < 10 + t.height(); ++y) {
		for (int x = 10; x < 10 + t.width(); ++x) {
			const std::uint32_t p = read_pixel(x, y);
			// Grey levels only: anti-aliased white on black.
			EXPECT_TRUE((p >> 16) == ((p >> 8) & 0xFF) && (p & 0xFF) == (p >> 16)) << std::hex << p;
			lit += (p & 0xFF) > 0xC0;
		}
	}
	EXPECT_GT(lit, 10);
	for (int x = 0; x < graphics_test::window_w; ++x) {
		EXPECT_EQ(read_pixel(x, 9), 0u) << x;
		EXPECT_EQ(read_pixel(x, 10 + t.height()), 0u) << x;
	}
}

TEST_F(text_test, several_lines_are_stacked)
{
	const texture one = font::render_text("line", rgb(0, 255, 0), 16);
	const texture two = font::render_text("line\n\nlonger line", rgb(0, 255, 0), 16);
	const texture longer = font::render_text("longer line", rgb(0, 255, 0), 16);
	EXPECT_EQ(two.height(), one.height() + longer.height());
	EXPECT_EQ(two.width(), longer.width());
	graphics::blit_texture(two, 0, 0);
	int first = 0, second = 0, right = 0;
	for (int y = 0; y < two.height(); ++y) {
		for (int x = 0; x < two.width(); ++x) {
			const std::uint32_t p = read_pixel(x, y);
			EXPECT_EQ(p & 0xFF00FF, 0u) << std::hex << p;
			if (((p >> 8) & 0xFF) > 0x80) {
				(y < one.height() ? first : second) += 1;
				right += y < one.height() && x >= one.width();
			}
		}
	}
	EXPECT_GT(first, 0);
	EXPECT_GT(second, first);
	EXPECT_EQ(right, 0); // the first line is left-aligned and no wider than itself
}

TEST_F(text_test, render_cache_keeps_the_four_most_recent)
{
	const texture a = font::render_text("cache a", rgb(1, 2, 3), 12);
	EXPECT_TRUE(font::render_text("cache a", rgb(1, 2, 3), 12).same_picture(a));
	EXPECT_FALSE(font::render_text("cache a", rgb(1, 2, 3, 9), 12).same_picture(a));
	EXPECT_FALSE(font::render_text("cache a", rgb(1, 2, 3), 13).same_picture(a));
	// a, its variant of another unused byte and of another size fill three
	// slots; one more new render fills the fourth and a is still there.
	const texture d = font::render_text("cache d", rgb(1, 2, 3), 12);
	EXPECT_TRUE(font::render_text("cache a", rgb(1, 2, 3), 12).same_picture(a));
	// The fifth different render replaces the oldest: a.
	font::render_text("cache e", rgb(1, 2, 3), 12);
	EXPECT_FALSE(font::render_text("cache a", rgb(1, 2, 3), 12).same_picture(a));
	EXPECT_TRUE(font::render_text("cache e", rgb(1, 2, 3), 12).valid());
	(void)d;
}

TEST_F(text_test, empty_text_gives_an_empty_texture)
{
	const texture t = font::render_text("", rgb(255, 255, 255), 12);
	EXPECT_FALSE(t.valid());
	EXPECT_EQ(t.width(), 0);
	EXPECT_EQ(t.height(), 0);
	EXPECT_FALSE(font::render_text("\n", rgb(255, 255, 255), 12).valid());
}

TEST_F(text_test, measuring_opens_a_size_once)
{
	const int before = font::font_internal::fonts_opened();
	const int h = font::char_height(31);
	const int w = font::char_width(31);
	EXPECT_EQ(font::font_internal::fonts_opened(), before + 1);
	EXPECT_EQ(h, font::render_text("A", rgb(0, 0, 0), 31).height());
	EXPECT_EQ(w, font::render_text("ABCDEFABCDEF", rgb(0, 0, 0), 31).width() / 12);
	EXPECT_GT(w, 0);
	EXPECT_GT(h, w); // a monospaced face is taller than it is wide
	EXPECT_EQ(font::char_height(31), h);
}

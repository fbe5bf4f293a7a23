// A GUI script drawn in a real window over the scene and read back: its text in a bitmap font, the
// digits of a number, an animation from the GUI sheet, and the colours its commands set.
#include "../graphics/support/gl_window.hpp"

#include <cstdint>
#include <string>

#include "graphics/raster.hpp"
#include "gui/graphical_font.hpp"
#include "gui/gui_algorithm.hpp"
#include "level/level.hpp"
#include "objects/custom_object_type.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace
{

using graphics_test::read_pixel;

const std::uint32_t red = 0xFF0000;
const std::uint32_t green = 0x00FF00;
const std::uint32_t white = 0xFFFFFF;
// The heart's body (sample/tools/make_program_images.py).
const std::uint32_t heart = 0xDC283C;

class gui_algorithm_gltest : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		graphics_test::gl_test::SetUp();
		if (HasFatalFailure()) {
			return; // no window: nothing can be drawn
		}
		static const bool loaded = [] {
			graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
			return true;
		}();
		ASSERT_TRUE(loaded);
		lvl_.reset(new level);
		lvl_->set_as_current_level();
		glColor4ub(255, 255, 255, 255);
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
	}

	void TearDown() override
	{
		level idle;
		idle.set_as_current_level();
		graphics_test::gl_test::TearDown();
	}

	// A script made from this markup, as the cache would make it from its file.
	static gui_algorithm_ptr script(const std::string& body)
	{
		return gui_algorithm_ptr(new gui_algorithm(zml::parse_zml("[gui]\n" + body + "[/gui]\n")));
	}

	boost::intrusive_ptr<level> lvl_;
};

TEST_F(gui_algorithm_gltest, text_digits_animation_and_colour_read_back)
{
	const gui_algorithm_ptr s = script(
	    "on_draw=\"[color(255, 0, 0, 255), draw_text('A', 10, 100), color(255, 255, 255, 255),\n"
	    "draw_number(700, 1, 60, 100), draw_animation('heart', 120, 100), color(0, 255, 0, 255),\n"
	    "draw_text('default', 'A', 200, 100)]\"\n"
	    "[animation]\nid=\"heart\"\nimage=\"gui/gui-sheet.png\"\nrect=\"32,64,47,79\"\n[/animation]\n");
	s->draw(*lvl_);
	// "A": " ### " on its top row, each glyph pixel 2 by 2, red before the colour changes.
	EXPECT_EQ(read_pixel(14, 100), red);
	EXPECT_EQ(read_pixel(10, 100), 0u);
	// "7" in the digit strip: "#####" on top, its last column lit all the way down.
	EXPECT_EQ(read_pixel(65, 100), white);
	EXPECT_EQ(read_pixel(61, 110), 0u);
	// The heart at twice its size: its body around the middle, nothing in the top corner.
	EXPECT_EQ(read_pixel(137, 117), heart);
	EXPECT_EQ(read_pixel(120, 100), 0u);
	// A colour command tints what comes after it in the list.
	EXPECT_EQ(read_pixel(204, 100), green);
}

TEST_F(gui_algorithm_gltest, white_follows_a_script_and_the_replayed_value_draws_again)
{
	{
		const gui_algorithm_ptr s = script("on_draw=\"[color(255, 0, 0, 255), draw_text('A', 100, 100)]\"\n");
		s->draw(*lvl_);
		EXPECT_EQ(read_pixel(104, 100), red);
		// The colour is white again after the script's commands.
		const const_graphical_font_ptr font = graphical_font::get("default");
		ASSERT_TRUE(font);
		font->draw(100, 150, "A", 2);
		EXPECT_EQ(read_pixel(104, 150), white);

		// Cycle 1 replays the commands of cycle 0 without evaluating again.
		glClear(GL_COLOR_BUFFER_BIT);
		s->process(*lvl_);
		s->draw(*lvl_);
		EXPECT_EQ(read_pixel(104, 100), red);
	}
	// An unknown font draws nothing.
	glClear(GL_COLOR_BUFFER_BIT);
	script("on_draw=\"draw_text('no_such_font', 'A', 100, 100)\"\n")->draw(*lvl_);
	EXPECT_EQ(read_pixel(104, 100), 0u);
}

// A long text (a level title of megabytes, say) is laid out only where the
// screen shows it: the glyph arrays stay at a screenful whatever its length,
// and what can be seen still draws, on its first line and on the next.
TEST_F(gui_algorithm_gltest, a_long_text_costs_what_can_be_seen_of_it)
{
	const const_graphical_font_ptr font = graphical_font::get("default");
	ASSERT_TRUE(font);
	const std::string line(1 << 20, 'A');
	font->draw(10, 100, line + "\n" + line + "\n" + line, 2);
	// A few runs of glyphs at most, not a megabyte of them.
	EXPECT_LE(graphical_font::glyph_arrays_capacity(), std::size_t(4 * 1024 * 12 * 2));
	EXPECT_EQ(read_pixel(14, 100), white);
	// The second line begins 10 pixels below the glyphs' height.
	const int glyph_height = font->dimensions("A", 1).h();
	EXPECT_EQ(read_pixel(14, 100 + glyph_height + 10), white);
	// Shifted so that its start lies left of the screen, the rest still shows.
	glClear(GL_COLOR_BUFFER_BIT);
	font->draw(-100000, 200, line, 2);
	EXPECT_LE(graphical_font::glyph_arrays_capacity(), std::size_t(4 * 1024 * 12 * 2));
	int lit = 0;
	for (int x = 0; x < 100; ++x) {
		lit += read_pixel(x, 200) == white ? 1 : 0;
	}
	EXPECT_GT(lit, 0);
}

// What lies past the right edge of the screen is not laid out: drawn, a line
// of megabytes covers the screen's width and a glyph more, no further, and the
// line after it is still read. Measured with a limit, the same; measured
// without one, the whole line.
TEST_F(gui_algorithm_gltest, a_line_past_the_right_edge_is_laid_out_no_further)
{
	const const_graphical_font_ptr font = graphical_font::get("default");
	ASSERT_TRUE(font);
	const int glyph_w = font->dimensions("A", 2).w();
	const int screen_w = graphics::screen_width(), screen_h = graphics::screen_height();
	const std::string line(1 << 20, 'A');
	const struct {
		int x;
		const char* what;
	} cases[] = {{10, "from inside the screen"}, {-100000, "from left of it"}};
	for (const auto& c : cases) {
		glClear(GL_COLOR_BUFFER_BIT);
		const rect drawn = font->draw(c.x, 100, line + "\nA", 2);
		EXPECT_LE(drawn.x() + drawn.w(), screen_w + 2 * glyph_w) << c.what;
		EXPECT_GE(drawn.x() + drawn.w(), screen_w) << c.what;
		// The short second line under it, below the first.
		EXPECT_GT(drawn.h(), font->dimensions("A", 2).h()) << c.what;
	}
	const rect measured = font->dimensions(line + "\nA", 2, screen_w, screen_h);
	EXPECT_LE(measured.w(), screen_w + 2 * glyph_w);
	EXPECT_GT(measured.w(), screen_w);
	EXPECT_GT(measured.h(), font->dimensions("A", 2).h());
	// Below the bottom nothing is read: a thousand lines measure a screenful.
	std::string lines;
	for (int n = 0; n != 1000; ++n) {
		lines += "A\n";
	}
	EXPECT_LE(font->dimensions(lines, 2, screen_w, screen_h).h(), screen_h + 2 * glyph_w + 10);
	EXPECT_GE(font->dimensions(lines, 2, screen_w, screen_h).h(), screen_h - 20);
	EXPECT_EQ(font->dimensions(std::string(1000, 'A'), 2).w(), 1000 * glyph_w + 999 * 2);
}

} // namespace

// The scene and its overlays in a real window: flip bars, frames not drawn before placement, the title's
// fade, and the message dialog's frame and reveal.
#include "../graphics/support/gl_window.hpp"

#include <cstdint>
#include <string>

#include "game/draw_scene.hpp"
#include "game/message_dialog.hpp"
#include "game/scene_overlays.hpp"
#include "formula/formula.hpp"
#include "gui/graphical_font.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/level_interface.hpp"
#include "zml/zml_parser.hpp"

namespace
{

using graphics_test::read_pixel;

// Overlays and the message dialog are kept outside the fixture, so they are cleared around every
// test. A flash or title left over from one test would otherwise be painted into the frames of the
// next.
class draw_scene_gltest : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		gl_test::SetUp();
		scene_overlays::reset();
	}
	void TearDown() override
	{
		scene_overlays::reset();
		message_dialog::clear();
	}

	// Pixels of the row that are not black.
	static int lit_in(int x, int y, int w, int h)
	{
		int lit = 0;
		for (std::uint32_t p : graphics_test::read_area(x, y, w, h)) {
			// The comparison adds 0 or 1 for each pixel of the whole w by h rectangle, so 0 means
			// fully black.
			lit += p != 0;
		}
		return lit;
	}

	level lvl_;
};

TEST_F(draw_scene_gltest, flip_bars_cover_the_squeezed_sides)
{
	screen_position pos;
	// Marks the camera as placed. Without it draw_scene paints nothing, and the checks below would
	// read stale pixels.
	pos.init = true;
	pos.flip_rotation = 500;
	// 160 sin 45 degrees: 113 pixels on each side.
	ASSERT_EQ(flip_squeeze(graphics_test::window_w, 500), 113);
	// A white flash of one frame fills the view, so whatever stays black below must be a bar. It
	// is used up by the next draw.
	add_screen_flash(graphics::color_transform(255, 255, 255, 255), graphics::color_transform(0, 0, 0, 0), 1);
	draw_scene(lvl_, pos);
	const int y = graphics_test::window_h / 2;
	// With 113 pixels per side, the bars take columns 0 to 112 and 207 to 319. The samples stand a
	// few pixels to either side of those edges, 110 and 116 on the left, 203 and 210 on the right.
	// The sample at row 3 shows that the squeeze is sideways only.
	EXPECT_EQ(read_pixel(0, y), 0u);
	EXPECT_EQ(read_pixel(110, y), 0u);
	EXPECT_EQ(read_pixel(116, y), 0xFFFFFFu);
	EXPECT_EQ(read_pixel(160, 3), 0xFFFFFFu);
	EXPECT_EQ(read_pixel(203, y), 0xFFFFFFu);
	EXPECT_EQ(read_pixel(210, y), 0u);
	EXPECT_EQ(read_pixel(319, y), 0u);

	// Fully turned: the bars cover the whole window.
	pos.flip_rotation = 1000;
	// The first flash ended with its single frame. Without a new one the window would be black
	// anyway and the check would prove nothing about the bars.
	add_screen_flash(graphics::color_transform(255, 255, 255, 255), graphics::color_transform(0, 0, 0, 0), 1);
	draw_scene(lvl_, pos);
	EXPECT_EQ(lit_in(0, 0, graphics_test::window_w, graphics_test::window_h), 0);
}

TEST_F(draw_scene_gltest, a_camera_not_yet_placed_draws_nothing_and_keeps_the_overlays)
{
	// Red is neither the black of an empty scene nor the white of the flash, so red surviving a
	// draw shows that nothing was painted, not even a clear.
	glClearColor(1, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	screen_position pos;
	add_screen_flash(graphics::color_transform(255, 255, 255, 255), graphics::color_transform(0, 0, 0, 0), 1);
	draw_scene(lvl_, pos);
	EXPECT_EQ(read_pixel(160, 120), 0xFF0000u);
	// A frame that is not drawn must not use up the flash, although the flash lasts a single
	// frame.
	EXPECT_EQ(scene_overlays::screen_flashes().size(), 1u);
	EXPECT_FALSE(pos.init) << "no focus: the camera does not move";
	pos.init = true;
	// With the last argument false, even a placed camera draws nothing, and the flash goes on
	// waiting.
	draw_scene(lvl_, pos, nullptr, false);
	EXPECT_EQ(read_pixel(160, 120), 0xFF0000u);
	EXPECT_EQ(scene_overlays::screen_flashes().size(), 1u);
	draw_scene(lvl_, pos);
	EXPECT_EQ(read_pixel(160, 120), 0xFFFFFFu);
	EXPECT_TRUE(scene_overlays::screen_flashes().empty());
}

TEST_F(draw_scene_gltest, the_title_fades_out_in_its_last_frames)
{
	// A title needs the default font; draw_scene stops with a fatal assertion when none is
	// registered.
	graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
	screen_position pos;
	pos.init = true;
	// With 150 frames to go the fade has not begun, so some pixels of the strokes must be pure
	// white.
	set_scene_title("TITLE", 150);
	draw_scene(lvl_, pos);
	const int band_y = graphics_test::window_h / 2 - 20;
	bool white = false;
	for (std::uint32_t p : graphics_test::read_area(100, band_y, 120, 40)) {
		white = white || p == 0xFFFFFFu;
	}
	EXPECT_TRUE(white) << "the title at full strength";

	// The first draw leaves one frame, at a tenth of full strength: 255 / 10 is about 25, which
	// lies between the bounds 0 and 40. The second draw leaves none and paints the title fully
	// transparent.
	set_scene_title("TITLE", 2);
	draw_scene(lvl_, pos);
	std::uint32_t brightest = 0;
	for (std::uint32_t p : graphics_test::read_area(100, band_y, 120, 40)) {
		// The title is white on black, so its lowest colour byte is enough to measure its
		// strength.
		brightest = std::max(brightest, p & 0xFF);
	}
	EXPECT_GT(brightest, 0u);
	EXPECT_LT(brightest, 40u) << "one frame left: a tenth of full strength";
	draw_scene(lvl_, pos);
	EXPECT_EQ(lit_in(100, band_y, 120, 40), 0) << "the last frame is transparent";
	EXPECT_EQ(scene_overlays::title_frames_left(), 0);
}

// A title wider than the view is laid out only as far as the view shows and
// drawn from its left edge, where its start can be read; one that fits is
// centred. Centred, this one would show only blanks.
TEST_F(draw_scene_gltest, a_title_wider_than_the_view_is_drawn_from_its_left_edge)
{
	graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
	screen_position pos;
	pos.init = true;
	const int band_y = graphics_test::window_h / 2 - 20;
	set_scene_title("TITLE", 150);
	draw_scene(lvl_, pos);
	EXPECT_EQ(lit_in(0, band_y, 40, 40), 0) << "a short title is centred";
	EXPECT_GT(lit_in(120, band_y, 80, 40), 0) << "a short title is centred";

	std::string title;
	for (int n = 0; n != 4; ++n) {
		title += "HEDGEHOG ";
	}
	// The 36 characters of text are followed by 4 << 20, or 4194304, blanks. The middle of the
	// title lies deep within them, so lit pixels at the left edge can only come from drawing it
	// from its start.
	set_scene_title(title + std::string(4 << 20, ' ') + "END", 150);
	glClear(GL_COLOR_BUFFER_BIT);
	draw_scene(lvl_, pos);
	EXPECT_GT(lit_in(0, band_y, 40, 40), 0) << "the title's start at the left edge";
}

// A script's title command puts its text over the scene in the next drawn frame.
TEST_F(draw_scene_gltest, a_scripts_title_is_drawn_over_the_scene)
{
	graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
	screen_position pos;
	pos.init = true;
	const int band_y = graphics_test::window_h / 2 - 20;
	draw_scene(lvl_, pos);
	// A black band before the command means that the white counted later comes from the title
	// alone.
	GTEST_ASSERT_EQ(lit_in(0, band_y, graphics_test::window_w, 40), 0) << "nothing before the command";

	lvl_.set_as_current_level();
	const boost::intrusive_ptr<custom_object> crate(new custom_object("crate", 0, 0, true));
	static const custom_object_callable definition;
	const game_logic::formula f("title('HELLO', 50)", get_custom_object_functions_symbol_table(), &definition);
	// Executing the formula yields a command, and execute_command then carries it out on the
	// object. The overlay is set at that point, but its pixels appear with the next draw.
	crate->execute_command(f.execute(*crate));
	EXPECT_EQ(scene_overlays::title_frames_left(), 50);
	draw_scene(lvl_, pos);
	int white = 0;
	for (std::uint32_t p : graphics_test::read_area(0, band_y, graphics_test::window_w, 40)) {
		white += p == 0xFFFFFFu;
	}
	EXPECT_GT(white, 20) << "the title's letters in white across the middle of the view";
	custom_object_type::clear_cache();
}

TEST_F(draw_scene_gltest, a_title_without_the_default_font_is_fatal)
{
	// A fresh process, whose font registry is still empty.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	screen_position pos;
	pos.init = true;
	// The statement runs in a child process, so the title set there does not leak into this one.
	// The pattern fixes the source file and the message but leaves the line number open.
	EXPECT_DEATH(
	    {
		    set_scene_title("X", 5);
		    draw_scene(lvl_, pos);
	    },
	    "draw_scene.cpp:[0-9]+ ASSERTION FAILED: COULD NOT LOAD DEFAULT FONT");
}

TEST_F(draw_scene_gltest, the_message_dialog_frame_and_its_reveal)
{
	message_dialog d("Hello bee", rect(40, 60, 240, 3 * font::char_height(22)));
	d.draw();
	// The samples move inwards: 12 pixels outside the text area's corner lies the border, while 5
	// pixels outside it and the interior share the fill colour.
	EXPECT_EQ(read_pixel(40 - 12, 60 - 12), 0xA26476u);
	EXPECT_EQ(read_pixel(40 - 5, 60 - 5), 0xBEA28Fu);
	EXPECT_EQ(read_pixel(60, 70), 0xBEA28Fu);
	const int line_h = font::char_height(22);
	auto black_in_line = [&] {
		int n = 0;
		for (std::uint32_t p : graphics_test::read_area(40, 60, 240, line_h)) {
			// Dark: the text's anti-aliased strokes over the light frame.
			n += (p & 0xFF) < 0x40;
		}
		return n;
	};
	EXPECT_EQ(black_in_line(), 0) << "nothing revealed yet";
	// Revealing text changes the dialog's state but not the window, which is why the dialog is
	// drawn again after the loop.
	while (!d.complete()) {
		d.advance_reveal(true);
	}
	d.draw();
	EXPECT_GT(black_in_line(), 20) << "the revealed text";
}

} // namespace

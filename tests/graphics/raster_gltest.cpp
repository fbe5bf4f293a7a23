// Tests of the drawing primitives in a real window: rectangles, circles, blits, queued blits, read back.
#include "graphics/blit_queue.hpp"
#include "graphics/fullscreen.hpp"
#include "graphics/graphics_prefs.hpp"
#include "graphics/raster.hpp"
#include "graphics/rotate.hpp"
#include "graphics/texture_frame_buffer.hpp"
#include "graphics/texture_internal.hpp"

#include "tests/graphics/support/gl_window.hpp"
#include "tests/graphics/support/graphics_test_support.hpp"

#include <gtest/gtest.h>

using graphics::texture;
using graphics_test::make_surface;
using graphics_test::read_area;
using graphics_test::read_pixel;

namespace {

// Draws through the graphics layer and checks the pixels read back, along with the GL state and
// the queued vertices. Most tests draw one small picture or shape at known coordinates, then
// sample pixels inside it and just outside its edges. The picture from marker() has distinct
// pixels, so a mirrored, shifted or cropped draw shows up in the order of the colours. Tests that
// reuse the same spot clear the frame between draws, or an earlier picture could satisfy a later
// check. The fixture puts the shared scale flag back to 0 after each test, since some tests change
// it.
class raster_test : public graphics_test::gl_test
{
protected:
	void TearDown() override { graphics::prefs::set_double_scale_flag_for_testing(0); }
};

// Source pixels as RGBA with alpha in the low byte. K is opaque by its alpha, yet it must not show
// when drawn, because it is the key colour.
const std::uint32_t R = 0xFF0000FF, G = 0x00FF00FF, B = 0x0000FFFF, W = 0xFFFFFFFF, K = 0x6F6D51FF;

// A 4 by 2 picture whose pixels are all different, with one key-colour pixel.
texture marker()
{
	return texture::get_no_cache(make_surface(4, 2, {R, G, B, W, 0x808000FF, 0x008080FF, K, 0x800080FF}));
}

// The same colours without alpha, in the form read_pixel returns.
const std::uint32_t r = 0xFF0000, g = 0x00FF00, b = 0x0000FF, w = 0xFFFFFF, bg = 0x000000;

// Pixel rows of marker() as they show on a black frame.
const std::vector<std::uint32_t> marker_rows = {r, g, b, w, 0x808000, 0x008080, bg, 0x800080};

// Compares the three 8-bit channels separately, and a difference equal to the tolerance still
// passes. Comparing the whole numbers would not work: one step of red alone is a difference of
// 0x010000.
bool near(std::uint32_t a, std::uint32_t b, int tolerance)
{
	for (int shift = 0; shift < 24; shift += 8) {
		const int x = int((a >> shift) & 0xFF), y = int((b >> shift) & 0xFF);
		if (std::abs(x - y) > tolerance) {
			return false;
		}
	}
	return true;
}

} // namespace

TEST_F(raster_test, filled_and_hollow_rectangles)
{
	const SDL_Rect area = {10, 20, 30, 10};
	graphics::draw_rect(area, graphics::color_red());
	EXPECT_EQ(read_pixel(10, 20), r);
	// The area is half open: x runs from 10 to 39 and y from 20 to 29, so column 40 and row 30
	// stay black.
	EXPECT_EQ(read_pixel(39, 29), r);
	EXPECT_EQ(read_pixel(40, 29), bg);
	EXPECT_EQ(read_pixel(39, 30), bg);
	EXPECT_EQ(read_pixel(9, 20), bg);

	const SDL_Rect half = {50, 20, 10, 10};
	graphics::draw_rect(half, graphics::color_white(), 128);
	// White at alpha 128 over black gives 255 * 128 / 255 = 128, or 0x80 in each channel. One step
	// either way is allowed for rounding in the blend.
	EXPECT_TRUE(near(read_pixel(55, 25), 0x808080, 1)) << std::hex << read_pixel(55, 25);

	graphics::draw_rect(rect(70, 20, 5, 5), graphics::color(0, 0, 255, 255));
	EXPECT_EQ(read_pixel(72, 22), b);
	graphics::draw_rect(rect(80, 20, 5, 5), graphics::color(0, 255, 0, 64));
	EXPECT_TRUE(near(read_pixel(82, 22), 0x004000, 1)) << std::hex << read_pixel(82, 22);

	const SDL_Rect outline = {100, 20, 20, 20};
	graphics::draw_hollow_rect(outline, graphics::color_yellow());
	EXPECT_EQ(read_pixel(110, 30), bg);
	int lit = 0;
	for (int x = 100; x <= 120; ++x) {
		lit += read_pixel(x, 20) == 0xFFFF00;
	}
	// The loop looks at 21 pixels along the top edge. Asking for 18 leaves room for differences in
	// which end pixels a line covers.
	EXPECT_GE(lit, 18);

	// Every primitive leaves texturing on and the colour white.
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
	GLfloat color[4];
	glGetFloatv(GL_CURRENT_COLOR, color);
	EXPECT_EQ(color[0] + color[1] + color[2] + color[3], 4.0f);
}

TEST_F(raster_test, circles_in_the_current_colour)
{
	// draw_circle takes no colour argument and uses the current GL colour. It is set back to white
	// afterwards, since the current colour would tint textured drawing.
	glColor4f(0, 1, 0, 1);
	graphics::draw_circle(100, 100, 20);
	glColor4f(1, 1, 1, 1);
	EXPECT_EQ(read_pixel(100, 100), g);
	EXPECT_EQ(read_pixel(115, 100), g);
	EXPECT_EQ(read_pixel(100, 85), g);
	EXPECT_EQ(read_pixel(122, 100), bg);
	// This point is 16 away on both axes, about 22.6 from the centre. It is outside the radius of
	// 20 but inside the bounding square, so a filled square would fail here.
	EXPECT_EQ(read_pixel(116, 116), bg);
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(raster_test, blits_of_whole_images)
{
	const texture t = marker();
	graphics::blit_texture(t, 20, 30);
	EXPECT_EQ(read_area(20, 30, 4, 2), marker_rows);
	EXPECT_EQ(read_pixel(19, 30), bg);
	EXPECT_EQ(read_pixel(24, 31), bg);

	// Scaled into a larger rectangle, each picture pixel covers 2 by 2.
	graphics::blit_texture(t, 40, 30, 8, 4, 0, 0, 0, 1, 1);
	EXPECT_EQ(read_pixel(40, 30), r);
	EXPECT_EQ(read_pixel(41, 31), r);
	EXPECT_EQ(read_pixel(42, 30), g);
	// Offset (6, 3) in the doubled picture comes from source pixel (3, 1), the last one in
	// marker().
	EXPECT_EQ(read_pixel(46, 33), 0x800080u);
}

TEST_F(raster_test, key_colour_shows_what_is_behind)
{
	const SDL_Rect under = {60, 60, 10, 10};
	graphics::draw_rect(under, graphics::color_blue());
	graphics::blit_texture(marker(), 60, 60);
	EXPECT_EQ(read_pixel(62, 61), b); // the key-colour pixel
	EXPECT_EQ(read_pixel(61, 61), 0x008080u);
}

TEST_F(raster_test, negative_sizes_mirror)
{
	const texture t = marker();
	// A negative width mirrors the picture inside the same rectangle. It still covers x from 20 to
	// 23 and does not extend to the left of 20.
	graphics::blit_texture(t, 20, 30, -4, 2, 0, 0, 0, 1, 1);
	EXPECT_EQ(read_area(20, 30, 4, 1), (std::vector<std::uint32_t>{w, b, g, r}));
	graphics::blit_texture(t, 40, 30, 4, -2, 0, 0, 0, 1, 1);
	EXPECT_EQ(read_area(40, 30, 4, 1), (std::vector<std::uint32_t>{0x808000, 0x008080, bg, 0x800080}));
	EXPECT_EQ(read_area(40, 31, 4, 1), (std::vector<std::uint32_t>{r, g, b, w}));
}

TEST_F(raster_test, sub_rectangles_of_the_image)
{
	// The last four arguments are the texture corners as fractions of the image. From (0.5, 0) to
	// (1, 0.5) selects columns 2 and 3 of the upper row, which are blue and white.
	graphics::blit_texture(marker(), 20, 30, 2, 1, 0, 0.5f, 0.0f, 1.0f, 0.5f);
	EXPECT_EQ(read_area(20, 30, 2, 1), (std::vector<std::uint32_t>{b, w}));
	EXPECT_EQ(read_pixel(20, 31), bg);
}

TEST_F(raster_test, rotation_turns_about_the_destination_centre)
{
	// Left half red, right half blue, 32 by 16 at (0, 0): a quarter turn
	// clockwise about (16, 8) puts red on top and blue below, 16 wide and 32 high.
	std::vector<std::uint32_t> halves(32 * 16);
	for (int i = 0; i < 32 * 16; ++i) {
		halves[i] = (i % 32) < 16 ? R : B;
	}
	const texture t = texture::get_no_cache(make_surface(32, 16, halves));
	// The centre is (40 + 16, 40 + 8) = (56, 48), so the turned picture covers x from 48 to 63 and
	// y from 32 to 63. The points at x = 42 and x = 70 are inside the unturned rectangle only, so
	// they show that the picture really turned.
	graphics::blit_texture(t, 40, 40, 32, 16, 90, 0, 0, 1, 1);
	EXPECT_EQ(read_pixel(56, 34), r);
	EXPECT_EQ(read_pixel(56, 62), b);
	EXPECT_EQ(read_pixel(42, 48), bg);
	EXPECT_EQ(read_pixel(70, 48), bg);
	EXPECT_EQ(read_pixel(50, 30), bg);
	// The short form takes its size from the texture and must turn the same way, here about (136,
	// 48).
	graphics::blit_texture(t, 120, 40, 90);
	EXPECT_EQ(read_pixel(136, 34), r);
	EXPECT_EQ(read_pixel(136, 62), b);
}

TEST_F(raster_test, positions_round_to_the_pixel_grid)
{
	const texture t = texture::get_no_cache(make_surface(1, 1, {W}));
	// With -2 a position drops to an even number: (7, 5) becomes (6, 4) and (21, 9) becomes (20,
	// 8). With -1 positions stay as given.
	graphics::prefs::set_double_scale_flag_for_testing(-2);
	graphics::blit_texture(t, 7, 5);
	EXPECT_EQ(read_pixel(6, 4), w);
	EXPECT_EQ(read_pixel(7, 5), bg);
	graphics::blit_texture(t, 21, 9, 1, 1, 0, 0, 0, 1, 1);
	EXPECT_EQ(read_pixel(20, 8), w);
	graphics::prefs::set_double_scale_flag_for_testing(-1);
	graphics::blit_texture(t, 31, 5);
	EXPECT_EQ(read_pixel(31, 5), w);

	// Rounding goes toward minus infinity: with -2 a 4 by 4 picture at (-3, -3)
	// starts at (-4, -4) and ends just outside the window's top-left pixel.
	const texture square = texture::get_no_cache(make_surface(4, 4, std::vector<std::uint32_t>(16, W)));
	const struct {
		int flag;
		// With -2 the square covers -4 to -1 and misses pixel (0, 0). With -1 it covers -3 to 0
		// and lights it. Rounding toward zero would start the square at -2 and light (1, 1) as
		// well, which the second check rules out.
		bool corner_lit;
	} cases[] = {{-2, false}, {-1, true}};
	for (const auto& c : cases) {
		graphics::prefs::set_double_scale_flag_for_testing(c.flag);
		for (int general = 0; general < 2; ++general) {
			glClear(GL_COLOR_BUFFER_BIT);
			if (general) {
				graphics::blit_texture(square, -3, -3, 4, 4, 0, 0, 0, 1, 1);
			} else {
				graphics::blit_texture(square, -3, -3);
			}
			EXPECT_EQ(read_pixel(0, 0), c.corner_lit ? w : bg) << c.flag << (general ? " general form" : "");
			EXPECT_EQ(read_pixel(1, 1), bg) << c.flag;
		}
	}
}

TEST_F(raster_test, odd_sizes_turn_about_the_integer_half)
{
	// A 5 by 3 picture, red in its left column: its centre is (x + 2, y + 1), so
	// half a turn moves it one pixel left and up and puts the red on the right.
	std::vector<std::uint32_t> pixels(15, W);
	for (int row = 0; row < 3; ++row) {
		pixels[std::size_t(row) * 5] = R;
	}
	const texture t = texture::get_no_cache(make_surface(5, 3, pixels));
	const std::vector<std::uint32_t> turned = {w, w, w, w, r, w, w, w, w, r, w, w, w, w, r};
	for (int general = 0; general < 2; ++general) {
		glClear(GL_COLOR_BUFFER_BIT);
		if (general) {
			graphics::blit_texture(t, 100, 100, 5, 3, 180, 0, 0, 1, 1);
		} else {
			graphics::blit_texture(t, 100, 100, 180);
		}
		EXPECT_EQ(read_area(99, 99, 5, 3), turned) << (general ? "general form" : "whole image");
		// The unturned picture would cover these two pixels, at its right and bottom edges. They
		// must be black once it has moved left and up.
		EXPECT_EQ(read_pixel(104, 100), bg);
		EXPECT_EQ(read_pixel(100, 102), bg);
	}
}

TEST_F(raster_test, queued_blits_draw_like_blits)
{
	const texture t = marker();
	graphics::queue_blit_texture(t, 20, 30, 4, 2, 0, 0, 1, 1);
	// The corners are in triangle strip order: top-left, top-right, bottom-left, bottom-right.
	// This differs from rotate_rect on a rect, which goes round the outline.
	EXPECT_EQ(graphics::blit_internal::pending_vertices(),
	          (std::vector<GLint>{20, 30, 24, 30, 20, 32, 24, 32}));
	graphics::flush_blit_texture();
	EXPECT_TRUE(graphics::blit_internal::pending_vertices().empty());
	EXPECT_EQ(read_area(20, 30, 4, 2), marker_rows);

	graphics::queue_blit_texture(t, 40, 30, -4, 2, 0, 0, 1, 1);
	EXPECT_EQ(graphics::blit_internal::pending_vertices(),
	          (std::vector<GLint>{40, 30, 44, 30, 40, 32, 44, 32}));
	// Mirroring a queued blit swaps the u values and leaves the vertices in the positive
	// rectangle. The left corners now sample u = 1 and the right ones u = 0.
	EXPECT_EQ(graphics::blit_internal::pending_uvs(), (std::vector<GLfloat>{1, 0, 0, 0, 1, 1, 0, 1}));
	graphics::flush_blit_texture();
	EXPECT_EQ(read_area(40, 30, 4, 1), (std::vector<std::uint32_t>{w, b, g, r}));

	// Queueing another texture's quad flushes the pending one first.
	const texture other = texture::get_no_cache(make_surface(1, 1, {G}));
	graphics::queue_blit_texture(t, 60, 30, 4, 2, 0, 0, 1, 1);
	graphics::queue_blit_texture(other, 70, 30, 2, 2, 0, 0, 1, 1);
	// Eight numbers are one quad of four x, y pairs, so only the second blit is still waiting. The
	// pixel read next shows that the first was drawn and not dropped.
	EXPECT_EQ(graphics::blit_internal::pending_vertices().size(), 8u);
	EXPECT_EQ(read_pixel(60, 30), r);
	graphics::flush_blit_texture();
	EXPECT_EQ(read_pixel(71, 31), g);

	// An empty batch draws nothing.
	graphics::flush_blit_texture();
	EXPECT_TRUE(graphics::blit_internal::pending_uvs().empty());
}

TEST_F(raster_test, rotated_queued_blits_turn_by_whole_degrees)
{
	const texture t = marker();
	const struct {
		GLfloat rotate;
		GLshort degrees;
	} cases[] = {{45.9f, 45}, {-45.9f, -45}, {90.0f, 90}};
	for (const auto& c : cases) {
		graphics::queue_blit_texture(t, 100, 100, 20, 10, c.rotate, 0, 0, 1, 1);
		std::vector<GLint> expected{100, 100, 120, 100, 100, 110, 120, 110};
		// The centre is (100 + 20/2, 100 + 10/2) = (110, 105). rotate_rect turns each x, y pair on
		// its own, so it can be given the corners in strip order.
		graphics::rotate_rect(110, 105, c.degrees, expected.data());
		EXPECT_EQ(graphics::blit_internal::pending_vertices(), expected) << c.rotate;
		graphics::flush_blit_texture();
	}
}

TEST_F(raster_test, queued_blits_far_out_in_the_level_draw_where_they_are)
{
	const texture t = marker();
	// The distances pass the range of a 16-bit short and then 2^24, beyond which float cannot hold
	// every integer. Near 536000000 neighbouring floats are 32 apart, so adding the camera in
	// float after converting the vertices would lose a picture 4 pixels wide.
	for (const int far : {32768 + 20, 40000, 1000000, 16000000, 21000000, 100000000, 536000000}) {
		glClear(GL_COLOR_BUFFER_BIT);
		{
			// The translation brings level position (far + 20, far + 31) to (20, 30) on screen.
			// The axes use different amounts, so mixing them up would move the picture.
			const graphics::level_translation camera(-far, -(far + 1));
			graphics::queue_blit_texture(t, far + 20, far + 31, 4, 2, 0, 0, 1, 1);
			graphics::flush_blit_texture();
		}
		EXPECT_EQ(read_area(20, 30, 4, 2), marker_rows) << far;
		glClear(GL_COLOR_BUFFER_BIT);
		{
			const graphics::level_translation camera(-far, -(far + 1));
			graphics::blit_texture(t, far + 20, far + 31, 4, 2);
		}
		EXPECT_EQ(read_area(20, 30, 4, 2), marker_rows) << far << ", the blit";
	}
}

TEST_F(raster_test, blit_queues_draw_their_strip)
{
	const texture t = marker();
	graphics::blit_queue q;
	q.do_blit(); // empty: nothing
	q.set_texture_name(t.get_id());
	const GLint v[] = {20, 30, 24, 30, 20, 32, 24, 32};
	const GLfloat uv[] = {0, 0, 1, 0, 0, 1, 1, 1};
	q.vertices().assign(v, v + 8);
	q.uvs().assign(uv, uv + 8);
	q.do_blit();
	EXPECT_EQ(read_area(20, 30, 4, 2), marker_rows);
	q.clear();
	// Clearing drops the texture name as well as the vertices, so a queue must be given its
	// texture again before it is reused.
	EXPECT_EQ(q.texture_name(), 0u);
	EXPECT_TRUE(q.vertices().empty());
}

TEST_F(raster_test, zoom_stays_between_one_and_five)
{
	const int w = graphics::screen_width();
	// Seven calls are more than the range allows, so the surplus ones must have no effect. Zooming
	// in enlarges the reported screen size, here to five times its width.
	for (int i = 0; i < 7; ++i) {
		graphics::zoom_in();
	}
	EXPECT_EQ(graphics::screen_width(), w * 5);
	for (int i = 0; i < 7; ++i) {
		graphics::zoom_out();
	}
	EXPECT_EQ(graphics::screen_width(), w);
	graphics::zoom_in();
	graphics::reset_zoom();
	EXPECT_EQ(graphics::screen_height(), graphics_test::window_h);
}

TEST_F(raster_test, render_to_texture_is_inert)
{
	graphics::texture_frame_buffer::init(128, 128);
	EXPECT_TRUE(graphics::texture_frame_buffer::unsupported());
	EXPECT_EQ(graphics::texture_frame_buffer::width(), 128);
	EXPECT_EQ(graphics::texture_frame_buffer::height(), 128);
	const texture t = marker();
	t.set_as_current_texture();
	// The binding is recorded twice, by GL and by the texture code. Both are compared afterwards,
	// because they must still agree on the current texture.
	const GLint bound = graphics_test::bound_texture();
	const GLuint remembered = graphics::texture_internal::remembered_current_name();
	GLint viewport[4];
	glGetIntegerv(GL_VIEWPORT, viewport);
	{
		// The inner block ends the scope object before the state is compared, so both entering and
		// leaving it are covered.
		graphics::texture_frame_buffer::render_scope scope;
		graphics::texture_frame_buffer::set_as_current_texture();
		EXPECT_TRUE(graphics::texture_frame_buffer::unsupported());
	}
	EXPECT_TRUE(graphics::texture_frame_buffer::unsupported());
	EXPECT_EQ(graphics_test::bound_texture(), bound);
	EXPECT_EQ(graphics::texture_internal::remembered_current_name(), remembered);
	GLint after[4];
	glGetIntegerv(GL_VIEWPORT, after);
	EXPECT_TRUE(std::equal(viewport, viewport + 4, after));
}

TEST_F(raster_test, full_screen_toggle_twice_restores_the_preference)
{
	const bool before = graphics::prefs::fullscreen();
	EXPECT_TRUE(toggle_fullscreen());
	EXPECT_NE(graphics::prefs::fullscreen(), before);
	// The second toggle also leaves the mode as the test found it.
	EXPECT_TRUE(toggle_fullscreen());
	EXPECT_EQ(graphics::prefs::fullscreen(), before);
	// The drawing state is set up again with the mode.
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
	graphics::prepare_raster();
	graphics::draw_rect(rect(5, 5, 2, 2), graphics::color(255, 0, 0, 255));
	EXPECT_EQ(read_pixel(5, 5), r);
}

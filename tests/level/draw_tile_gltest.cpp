// Placed tiles and odometer digits drawn in a real window, pixels read back.
#include "game/draw_tile.hpp"

#include "graphics/surface_palette.hpp"
#include "level/level_object.hpp"
#include "tests/graphics/support/gl_window.hpp"
#include "tests/level/support/level_test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Image colours carry alpha in the lowest byte; the values compared with read_pixel below have
// only the three colour bytes.
const std::uint32_t red = 0xff0000ffu;
const std::uint32_t green = 0x00ff00ffu;
const std::uint32_t blue = 0x0000ffffu;

// Overriding SetUp replaces the base version, so the window setup runs only because it is called
// explicitly, after the texture manager call.
class draw_tile_gltest : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		level_test::texture_manager_is_external();
		graphics_test::gl_test::SetUp();
	}
};

// The attributes go in as lines of a [tile] node, so callers must quote the values and separate
// several attributes with newlines.
level_object_ptr make_def(const std::string& attrs)
{
	return level_object_ptr(new level_object(level_test::parse("[tile]\n" + attrs + "\n[/tile]\n")));
}

void draw_at(const const_level_object_ptr& d, int x, int y, bool face_right)
{
	level_tile t;
	t.x = x;
	t.y = y;
	t.object = d;
	t.face_right = face_right;
	draw_tile(t);
}

// The draw area 0,0,7,15 has inclusive corners, so it covers 8 by 16 texels, drawn doubled as 16
// by 32 pixels. Mirroring works within the full 32-pixel square: the piece moves from pixels 0-15
// to 16-31 and its texels are reversed.
TEST_F(draw_tile_gltest, a_half_drawn_tile_direct_and_mirrored)
{
	test_support::scratch_cwd dir("quillby-drawgl-");
	// Cell 0: the left half red with a green column at its left edge, the right half green.
	level_test::write_image("half.png", 16, 16, [](int x, int) {
		// The right half is green rather than black so that drawing it by mistake would show
		// against the black background.
		return x == 0 ? green : x < 8 ? red : green;
	});
	const level_object_ptr d = make_def("image=\"half.png\"\ndraw_area=\"0,0,7,15\"");
	draw_at(d, 0, 0, false);
	draw_at(d, 64, 0, true);
	// Direct: the left 16 pixels, green edge first.
	EXPECT_EQ(graphics_test::read_pixel(0, 10), 0x00ff00u);
	EXPECT_EQ(graphics_test::read_pixel(2, 10), 0xff0000u);
	EXPECT_EQ(graphics_test::read_pixel(15, 10), 0xff0000u);
	EXPECT_EQ(graphics_test::read_pixel(16, 10), 0x000000u) << "the other half is not drawn";
	EXPECT_EQ(graphics_test::read_pixel(31, 31), 0x000000u);
	// Mirrored: the right 16 pixels of the square, green edge last.
	EXPECT_EQ(graphics_test::read_pixel(64 + 15, 10), 0x000000u);
	EXPECT_EQ(graphics_test::read_pixel(64 + 16, 10), 0xff0000u);
	// Texel 1 covers mirrored pixels 28 and 29 and is the last red one before the green edge,
	// texel 0, at 30 and 31.
	EXPECT_EQ(graphics_test::read_pixel(64 + 29, 10), 0xff0000u);
	EXPECT_EQ(graphics_test::read_pixel(64 + 31, 10), 0x00ff00u);
}

TEST_F(draw_tile_gltest, variations_and_a_palette)
{
	test_support::scratch_cwd dir("quillby-drawgl2-");
	// Three cells side by side, red, green, blue.
	level_test::write_image("three.png", 48, 16, [](int x, int) {
		return x < 16 ? red : x < 32 ? green : blue;
	});
	// The left texel is the colour to replace and the right one its replacement.
	level_test::write_image("palette/to_blue.png", 2, 1, [](int x, int) { return x ? blue : red; });
	const level_object_ptr d = make_def("image=\"three.png\"\ntiles=\"0|1|2\"\npalettes=\"to_blue\"");
	const std::uint32_t colours[3] = {0xff0000u, 0x00ff00u, 0x0000ffu};
	for (int col = 0; col < 8; ++col) {
		draw_at(d, 32 * col, 0, false);
		// The variation depends on the tile's position, so the expected cell is computed from the
		// same x and y that were drawn.
		const int cell = level_object::variation_hash(32 * col, 0) % 3;
		EXPECT_EQ(graphics_test::read_pixel(32 * col + 16, 16), colours[cell]) << "column " << col;
	}
	// The palette is chosen as a bit mask, with the bit at the palette's id. It is shared state
	// that affects tiles drawn afterwards, hence the reset to 0 below.
	level_object::set_current_palette(std::uint32_t(1) << get_palette_id("to_blue"));
	for (int col = 0; col < 8; ++col) {
		draw_at(d, 32 * col, 64, false);
		const int cell = level_object::variation_hash(32 * col, 64) % 3;
		EXPECT_EQ(graphics_test::read_pixel(32 * col + 16, 80), cell == 0 ? 0x0000ffu : colours[cell])
		    << "red becomes blue: column " << col;
	}
	level_object::set_current_palette(0);
	draw_at(d, 0, 128, false);
	EXPECT_EQ(graphics_test::read_pixel(16, 144), colours[level_object::variation_hash(0, 128) % 3]);
}

// Values are in hundredths: 500 shows as 005, and 99950 is 999.50, halfway to the next number.
// Each quad takes 4 vertices of 2 coordinates, so digit i starts at index 8 * i, with its top at
// offset 1 and its bottom at offset 3.
TEST_F(draw_tile_gltest, odometer_digits)
{
	graphics::blit_queue q;
	draw_number(q, 500, 3, 10, 20);
	EXPECT_NE(q.texture_name(), 0u);
	// A fatal check, because the loop indexes the vertices and must not run past a shorter list.
	GTEST_ASSERT_EQ(q.vertices().size(), 3u * 4 * 2) << "005: no digit rolls";
	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ(q.vertices()[std::size_t(i) * 8], 10 + 18 * i);
		EXPECT_EQ(q.vertices()[std::size_t(i) * 8 + 1], 20);
		EXPECT_EQ(q.vertices()[std::size_t(i) * 8 + 3], 34);
	}

	graphics::blit_queue rolling;
	draw_number(rolling, 99950, 3, 0, 0);
	GTEST_ASSERT_EQ(rolling.vertices().size(), 6u * 4 * 2) << "999 -> 1000: every place rolls";
	// Each place: the 9 moved up by half its height (bottom at 14 - 7), then the incoming digit from below.
	EXPECT_EQ(rolling.vertices()[3], 7);
	// The incoming digit fills only the lower half, 7 to 14, so the two quads of a place together
	// keep the height of one digit.
	EXPECT_EQ(rolling.vertices()[8 + 1], 7);
	EXPECT_EQ(rolling.vertices()[8 + 3], 14);
	const GLfloat nine_u = rolling.uvs()[0];
	const GLfloat one_u = rolling.uvs()[8];
	EXPECT_LT(one_u, nine_u) << "the incoming digit of the first place is the 1";

	graphics::blit_queue none;
	// Zero places queue nothing, whatever the value.
	draw_number(none, 1234, 0, 0, 0);
	EXPECT_TRUE(none.vertices().empty());
	graphics::blit_queue wide;
	draw_number(wide, 123456 * 100, 200, 0, 0);
	EXPECT_EQ(wide.vertices().size(), 200u * 8) << "no fixed-size buffer limits the places";
}

} // namespace

// The tile-sheet cell functions: corners of a cell's quad, its opaque, non-transparent and single-colour
// tests.
#include "game/draw_tile.hpp"

#include "graphics/texture.hpp"
#include "tests/level/support/level_test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{

const std::uint32_t key = 0x6f6d51ffu; // the key colour, which becomes transparent

// googletest builds a new fixture for each test, so the pictures are written again each time. The
// directory member is declared before the sheet, so the sheet is destroyed first.
class draw_tile_test : public ::testing::Test
{
  protected:
	void SetUp() override
	{
		level_test::ensure_texture_manager();
		level_test::forget_images();
		// 32x64: cells per row = 64 / 16 = 4, so only columns 0 and 1 of a row lie in the picture.
		level_test::write_image("tall.png", 32, 64, [](int x, int y) {
			// Texel (17, 20) is in row 1, column 1, so its cell is 5, and its place within the
			// cell is (1, 4).
			const int cell = (y / 16) * 4 + x / 16;
			const int cx = x % 16, cy = y % 16;
			switch (cell) {
			case 0:
				return 0x336699ffu; // one opaque colour
			case 1:
				return key; // all transparent
			case 4:
				return cx == 3 && cy == 5 ? 0xffffffffu : key; // one pixel
			case 5:
				return cx == 15 && cy == 15 ? 0x33669980u : 0x336699ffu; // one half-transparent pixel
			case 8:
				return cx < 8 ? 0x112233ffu : 0x445566ffu; // two colours
			default:
				// The return type is deduced, so all returns must have the same unsigned type;
				// without the u suffix this one would be an int and fail to compile.
				return 0x000000ffu;
			}
		});
		level_test::write_image("small.png", 8, 8, [](int, int) { return 0xffffffffu; });
		sheet_ = graphics::texture::get("tall.png");
		// A fatal failure in SetUp makes googletest skip the test body, so no test runs on an
		// invalid sheet.
		ASSERT_TRUE(sheet_.valid());
	}
	test_support::scratch_cwd dir_{"quillby-drawtile-"};
	graphics::texture sheet_;
};

// Corners come in the order top left, bottom left, top right, bottom right, at two pixels per
// texel. Texture coordinates are drawn in by 0.1 texel on each side: cell 4 is row 1, so v runs
// from 16.1 to 31.9 over 64.
TEST_F(draw_tile_test, corners_of_a_cell)
{
	tile_corner c[4];
	GTEST_ASSERT_EQ(get_tile_corners(c, sheet_, rect(0, 0, 16, 16), 4, 100, 200, false), 4);
	EXPECT_EQ(c[0].x, 100);
	EXPECT_EQ(c[0].y, 200);
	EXPECT_EQ(c[1].x, 100);
	EXPECT_EQ(c[1].y, 232);
	EXPECT_EQ(c[2].x, 132);
	EXPECT_EQ(c[3].y, 232);
	EXPECT_FLOAT_EQ(c[0].u, 0.1f / 32);
	EXPECT_FLOAT_EQ(c[2].u, 15.9f / 32);
	EXPECT_FLOAT_EQ(c[0].v, 16.1f / 64);
	EXPECT_FLOAT_EQ(c[1].v, 31.9f / 64);

	// The area starts 2 texels in and is 10 wide, so unmirrored it would cover pixels 4 to 24;
	// mirrored in the 32-pixel square it covers 8 to 28.
	GTEST_ASSERT_EQ(get_tile_corners(c, sheet_, rect(2, 0, 10, 16), 0, 0, 0, true), 4);
	EXPECT_EQ(c[0].x, 8) << "32 - 4 - 20";
	EXPECT_EQ(c[2].x, 28);
	EXPECT_FLOAT_EQ(c[0].u, 11.9f / 32) << "u swapped";
	EXPECT_FLOAT_EQ(c[2].u, 2.1f / 32);

	GTEST_ASSERT_EQ(get_tile_corners(c, sheet_, rect(0, 0, 8, 16), 0, 0, 0, true), 4);
	EXPECT_EQ(c[0].x, 16);
	EXPECT_EQ(c[3].x, 32);
}

TEST_F(draw_tile_test, no_quad_without_a_cell_to_draw)
{
	const graphics::texture small = graphics::texture::get("small.png");
	const graphics::texture none = graphics::texture::get("missing.png");
	const struct {
		const graphics::texture* sheet;
		rect area;
		int cell;
		const char* why;
	} cases[] = {
	    {&sheet_, rect(0, 0, 16, 16), -1, "negative cell"},
	    {&sheet_, rect(0, 0, 0, 16), 0, "empty area"},
	    {&sheet_, rect(-1, 0, 16, 16), 0, "negative corner"},
	    {&none, rect(0, 0, 16, 16), 0, "no picture"},
	    {&small, rect(0, 0, 16, 16), 0, "a sheet under 16 texels"},
	    {&sheet_, rect(0, 0, 16, 16), 2, "a cell right of the picture"},
	    {&sheet_, rect(0, 0, 16, 16), 16, "a cell below the picture"},
	};
	for (const auto& c : cases) {
		tile_corner corners[4] = {};
		// A marker value, to prove that a refused call leaves the caller's array alone.
		corners[0].x = 77;
		EXPECT_EQ(get_tile_corners(corners, *c.sheet, c.area, c.cell, 0, 0, false), 0) << c.why;
		EXPECT_EQ(corners[0].x, 77) << "nothing written: " << c.why;
		// The cell tests take no area. The rows with an empty or negative area name cell 0, which
		// is readable, so these checks would not hold for them.
		if (c.area == rect(0, 0, 16, 16)) {
			// The cell itself cannot be read: nothing of it counts.
			EXPECT_FALSE(is_tile_opaque(*c.sheet, c.cell)) << c.why;
			EXPECT_EQ(get_tile_non_alpha_area(*c.sheet, c.cell), rect()) << c.why;
			graphics::color colour(1, 2, 3, 4);
			EXPECT_FALSE(is_tile_solid_color(*c.sheet, c.cell, colour)) << c.why;
			EXPECT_EQ(colour.rgba(), 0x01020304u) << c.why;
		}
	}
}

TEST_F(draw_tile_test, what_a_cell_holds)
{
	// Opaque here means that no texel is fully transparent: cell 5 passes with one
	// half-transparent texel, though that texel stops it from being a single colour. Cell 8 fails
	// at its ninth texel, leaving the first colour, 0x112233ff, in the output.
	const struct {
		int cell;
		bool opaque;
		rect area;
		bool solid_colour;
		std::uint32_t colour;
	} cases[] = {
	    {0, true, rect(0, 0, 16, 16), true, 0x336699ffu},
	    {1, false, rect(), false, 0},
	    {4, false, rect(3, 5, 1, 1), false, 0},
	    {5, true, rect(0, 0, 16, 16), false, 0x336699ffu},
	    {8, true, rect(0, 0, 16, 16), false, 0x112233ffu},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(is_tile_opaque(sheet_, c.cell), c.opaque) << c.cell;
		EXPECT_EQ(get_tile_non_alpha_area(sheet_, c.cell), c.area) << c.cell;
		graphics::color colour(0, 0, 0, 0);
		EXPECT_EQ(is_tile_solid_color(sheet_, c.cell, colour), c.solid_colour) << c.cell;
		// A colour of 0 in the table means that the output is not checked for that cell.
		if (c.colour) {
			EXPECT_EQ(colour.rgba(), c.colour) << "the last matching colour stays: cell " << c.cell;
		}
	}
}

} // namespace

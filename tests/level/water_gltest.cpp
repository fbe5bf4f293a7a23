// Tests of water drawing in a real window: the added tint, the doubled band below short areas, the surface
// line.
#include "level/water.hpp"

#include <gtest/gtest.h>

#include "objects/level_interface.hpp"
#include "tests/level/support/level_gl_support.hpp"

using graphics_test::read_pixel;

namespace
{
class water_draw : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		graphics_test::gl_test::SetUp();
		water::set_pauses_enabled(false);
	}
	void TearDown() override { water::set_pauses_enabled(true); }
};
} // namespace

TEST_F(water_draw, tint_band_and_surface_line)
{
	level lvl;
	// Solid from x 150 on along the top row: the surface line stops there.
	for (int x = 150; x < 220; ++x) {
		lvl.set_solid(x, 100, 0, 0, 0);
	}
	water w;
	const unsigned char color[4] = {70, 0, 0, 50};
	w.add_area(rect(20, 100, 200, 40), color, variant());
	EXPECT_TRUE(w.draw(0, 0, 320, 240)) << "drawn without lines before its first cycle";
	EXPECT_EQ(read_pixel(60, 100), 0x000808u);
	glClear(GL_COLOR_BUFFER_BIT);

	w.process(lvl);
	{
		level_gl_test::camera cam(0, 0);
		w.begin_drawing();
		EXPECT_TRUE(w.draw(0, 0, 320, 240));
	}
	EXPECT_EQ(read_pixel(60, 120), 0x000808u);
	EXPECT_EQ(read_pixel(200, 139), 0x000808u);
	// Below a body less than 100 pixels high the band down to top + 100 is tinted twice.
	EXPECT_EQ(read_pixel(60, 150), 0x001010u);
	EXPECT_EQ(read_pixel(60, 199), 0x001010u);
	EXPECT_EQ(read_pixel(60, 201), 0u);
	EXPECT_EQ(read_pixel(10, 120), 0u);
	EXPECT_EQ(read_pixel(221, 120), 0u);
	// The white line over the open stretch, fading out past its ends.
	std::uint32_t brightest = 0;
	for (int y = 97; y <= 101; ++y) {
		brightest = std::max(brightest, read_pixel(80, y) & 0xFF0000);
	}
	EXPECT_EQ(brightest, 0xFF0000u) << "white line at the surface";
	std::uint32_t past_end = 0;
	for (int y = 97; y <= 104; ++y) {
		past_end = std::max(past_end, read_pixel(175, y) & 0xFF0000);
	}
	EXPECT_EQ(past_end, 0u) << "the segment ends at x 150 and fades within 20 pixels";
	level_gl_test::expect_textured_quad_unchanged(280, 20);

	water none;
	EXPECT_FALSE(none.draw(0, 0, 320, 240));
}

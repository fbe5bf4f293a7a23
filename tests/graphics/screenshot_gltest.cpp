// Tests of screenshots: the frame buffer read back, saved as PNG and compared with the screen.
#include "graphics/png_writer.hpp"

#include "graphics/graphics_prefs.hpp"
#include "graphics/raster.hpp"

#include "tests/graphics/support/gl_window.hpp"
#include "tests/graphics/support/graphics_test_support.hpp"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// Sizes the shared window, draws a striped picture, saves it with take_screenshot and compares the
// decoded PNG with pixels read straight from the frame buffer. gl_test opens the window and clears
// the frame before each test. TearDown then restores the usual size, because later tests of the
// process draw in the same window and read_pixel counts rows from window_h by default.
class screenshot_test : public graphics_test::gl_test
{
protected:
	void TearDown() override
	{
		graphics::prefs::set_window_size(graphics_test::window_w, graphics_test::window_h);
		graphics::prefs::set_view_size(graphics_test::window_w, graphics_test::window_h);
		graphics::set_video_mode(graphics_test::window_w, graphics_test::window_h);
	}
};

// Diagonal stripes, so a sheared picture cannot match.
void draw_pattern(int w, int h)
{
	const SDL_Color colors[] = {graphics::color_red(), graphics::color_green(), graphics::color_blue(),
	                            graphics::color_white()};
	// Stripes shift left as y grows, so i * 7 has to run past w: at 801 by 61, the right edge x =
	// 800 of row 60 needs i * 7 near 860.
	for (int i = 0; i * 7 < w + h; ++i) {
		for (int y = 0; y < h; y += 3) {
			const int x = i * 7 - y;
			if (x < -7 || x >= w) {
				continue;
			}
			const SDL_Rect r = {Sint16(x), Sint16(y), 7, 3};
			graphics::draw_rect(r, colors[i % 4]);
		}
	}
}

} // namespace

TEST_F(screenshot_test, odd_width_window_is_saved_as_shown)
{
	// A row of 801 three-byte pixels takes 2403 bytes, not a multiple of 4, so row padding handled
	// in one step but not in another shears the picture.
	const int w = 801, h = 61;
	graphics::prefs::set_window_size(w, h);
	graphics::prefs::set_view_size(w, h);
	ASSERT_TRUE(graphics::set_video_mode(w, h));
	graphics::prepare_raster();
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	draw_pattern(w, h);

	graphics_test::scratch_dir dir;
	::testing::internal::CaptureStderr();
	ASSERT_EQ(take_screenshot("shot.png", 5), 0);
	EXPECT_EQ(::testing::internal::GetCapturedStderr(),
	          "SAVED SCREENSHOT TO shot.png, UPLOADING...\nUPLOADED SCREENSHOT\n");

	surface png(IMG_Load("shot.png"));
	ASSERT_TRUE(png);
	ASSERT_EQ(png->w, w);
	ASSERT_EQ(png->h, h);
	const surface img = graphics::convert_to_engine_format(png);
	std::vector<GLubyte> screen(std::size_t(w) * h * 4);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, screen.data());
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	int mismatches = 0;
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			// glReadPixels puts the bottom row first: row 0 of the PNG is row 60 of screen.
			const GLubyte* s = &screen[(std::size_t(h - 1 - y) * w + x) * 4];
			const std::uint32_t expected = graphics::pack_rgba(s[0], s[1], s[2], 255);
			mismatches += graphics_test::pixel_at(img, x, y) != expected;
		}
	}
	EXPECT_EQ(mismatches, 0);
	// Two blank pictures would match as well, so one pixel is checked by value: stripe 0 is red
	// and starts in this corner.
	EXPECT_EQ(graphics_test::pixel_at(img, 0, 0), 0xFF0000FFu);
}

TEST_F(screenshot_test, unwritable_path_reports_failure)
{
	::testing::internal::CaptureStderr();
	EXPECT_EQ(take_screenshot("/nonexistent-dir/shot.png", 5), -1);
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "FAILED TO SAVE SCREENSHOT\n");
	EXPECT_FALSE(std::ifstream("/nonexistent-dir/shot.png").good());
}

// Window-test helpers of the level effects: a camera translation, colour checks and the after-effect quad
// check.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/raster.hpp"
#include "graphics/texture.hpp"
#include "tests/graphics/support/gl_window.hpp"
#include "tests/graphics/support/graphics_test_support.hpp"

namespace level_gl_test
{

// The scene's camera: the model-view matrix moved by minus the camera position
// for the scope's lifetime, as the scene drawing does before the effects draw.
class camera
{
  public:
	camera(int x, int y) : at_(-x, -y) {}
	camera(const camera&) = delete;
	camera& operator=(const camera&) = delete;

  private:
	graphics::level_translation at_;
};

inline bool near(std::uint32_t a, std::uint32_t b, int tolerance)
{
	for (int shift = 0; shift < 24; shift += 8) {
		const int x = int((a >> shift) & 0xFF), y = int((b >> shift) & 0xFF);
		if (std::abs(x - y) > tolerance) {
			return false;
		}
	}
	return true;
}

// After an effect has drawn, a plain textured quad must still come out in its own
// colours: texturing, the texture-coordinate array, the colour and blending back
// as the fixed drawing state has them. Draws a 4 by 4 magenta quad at (x, y) of
// the screen and checks it over what was there.
inline void expect_textured_quad_unchanged(int x, int y)
{
	static const graphics::texture tex =
	    graphics::texture::get_no_cache(graphics_test::make_filled(4, 4, 0xFF00FFFF));
	graphics::blit_texture(tex, x, y, 4, 4);
	EXPECT_EQ(graphics_test::read_pixel(x + 1, y + 1), 0xFF00FFu) << "textured quad after the effect";
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
	GLfloat c[4];
	glGetFloatv(GL_CURRENT_COLOR, c);
	EXPECT_EQ(c[0], 1.0f);
	EXPECT_EQ(c[1], 1.0f);
	EXPECT_EQ(c[2], 1.0f);
	EXPECT_EQ(c[3], 1.0f);
}

} // namespace level_gl_test

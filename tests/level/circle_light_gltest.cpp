// Tests of circle light drawing in a real window: the full disc and the soft ring around it.
#include "level/circle_light.hpp"

#include <gtest/gtest.h>

#include "tests/level/support/level_gl_support.hpp"
#include "tests/level/support/level_test_support.hpp"

using graphics_test::read_pixel;

TEST(circle_light_draw, disc_and_soft_ring)
{
	const std::string& failure = graphics_test::open_window();
	ASSERT_TRUE(failure.empty()) << failure;
	objects_test::texture_manager_is_external();
	graphics::prepare_raster();
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);

	// The owner's frame is 20 by 10 at scale 2: the light sits at (100, 50).
	objects_test::test_object_ptr owner(new objects_test::test_object(
	    objects_test::make_frame({{"image", "no-such-image.png"}, {"w", "20"}, {"h", "10"}}), 80, 40));
	boost::intrusive_ptr<circle_light> l(new circle_light(*owner, 10));
	GTEST_ASSERT_EQ(l->position(), point(100, 50));
	const unsigned char color[4] = {255, 128, 0, 7};
	{
		level_gl_test::camera cam(0, 0);
		l->draw(rect(0, 0, 320, 240), color);
	}
	EXPECT_EQ(read_pixel(100, 50), 0xFF8000u);
	EXPECT_EQ(read_pixel(108, 50), 0xFF8000u);
	EXPECT_EQ(read_pixel(100, 43), 0xFF8000u);
	// Half way across the ring, about half strength; past it, nothing.
	EXPECT_TRUE(level_gl_test::near(read_pixel(142, 50), 0x804000, 12)) << std::hex << read_pixel(142, 50);
	EXPECT_TRUE(level_gl_test::near(read_pixel(100, 92), 0x804000, 12)) << std::hex << read_pixel(100, 92);
	EXPECT_EQ(read_pixel(180, 50), 0u);
	EXPECT_EQ(read_pixel(100, 130), 0u);
	level_gl_test::expect_textured_quad_unchanged(250, 200);

	// No soft edge at all: the disc ends at its radius.
	glClear(GL_COLOR_BUFFER_BIT);
	{
		light_fade_length_setter no_fade(0);
		level_gl_test::camera cam(0, 0);
		l->draw(rect(0, 0, 320, 240), color);
	}
	EXPECT_EQ(read_pixel(100, 50), 0xFF8000u);
	EXPECT_EQ(read_pixel(113, 50), 0u);
	EXPECT_EQ(read_pixel(142, 50), 0u);
}

// Tests of the drawing layer that need no window.
#include "graphics/raster.hpp"

#include <gtest/gtest.h>

TEST(raster, frame_preparation_without_a_window_only_reports)
{
	ASSERT_EQ(SDL_GetVideoSurface(), nullptr);
	::testing::internal::CaptureStderr();
	graphics::prepare_raster();
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Framebuffer was null in prepare_raster\n");
}

// A real OpenGL window for the graphics tests (under Xvfb), shared by every test of the process.
#pragma once

#include "graphics/font.hpp"
#include "graphics/graphics_prefs.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace graphics_test {

const int window_w = 320;
const int window_h = 240;

// Opens a w by h window (SDL video, 8 bits per channel so that read-back colours
// are exact). An empty text means success; otherwise the reason it failed.
inline std::string open_sized_window(int w, int h)
{
	if (!std::getenv("DISPLAY")) {
		return std::string("no DISPLAY: these tests need an X server (run them through tests/with-xvfb.sh)");
	}
	if (SDL_Init(SDL_INIT_VIDEO) != 0) {
		return std::string("SDL_Init failed: ") + SDL_GetError();
	}
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	graphics::prefs::set_window_size(w, h);
	graphics::prefs::set_view_size(w, h);
	if (!graphics::set_video_mode(w, h)) {
		return std::string("could not set video mode: ") + SDL_GetError();
	}
	if (!glGetString(GL_RENDERER)) {
		return std::string("no OpenGL context");
	}
	return std::string();
}

// Opens the test window once (the engine's drawing state) and starts the
// texture and font managers. An empty text means success; otherwise the reason
// it failed.
inline const std::string& open_window()
{
	static std::string failure = [] {
		const std::string opened = open_sized_window(window_w, window_h);
		if (!opened.empty()) {
			return opened;
		}
		static graphics::texture::manager textures;
		static font::manager fonts;
		return std::string();
	}();
	return failure;
}

// Each test starts on a black frame with the per-frame state set up.
class gl_test : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const std::string& failure = open_window();
		if (!failure.empty()) {
			FAIL() << failure;
		}
		graphics::prefs::set_double_scale_flag_for_testing(0);
		graphics::prepare_raster();
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
	}
};

// The colour 0xRRGGBB of game pixel (x, y) of the frame being drawn (origin top
// left) in a window height rows tall.
inline std::uint32_t read_pixel(int x, int y, int height = window_h)
{
	GLubyte p[4] = {0, 0, 0, 0};
	glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
	return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

// The rows of a rectangle of the frame, top row first, as 0xRRGGBB words.
inline std::vector<std::uint32_t> read_area(int x, int y, int w, int h)
{
	std::vector<std::uint32_t> out;
	for (int row = 0; row < h; ++row) {
		for (int col = 0; col < w; ++col) {
			out.push_back(read_pixel(x + col, y + row));
		}
	}
	return out;
}

inline GLint bound_texture()
{
	GLint name = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
	return name;
}

} // namespace graphics_test

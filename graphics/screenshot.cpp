// Screenshots: the OpenGL frame buffer read back into a surface and saved as PNG.
#include "graphics/png_writer.hpp"

#include "core/filesystem.hpp"
#include "game/stats.hpp"
#include "graphics/graphics_prefs.hpp"
#include "graphics/pixel_layout.hpp"
#include "graphics/surface.hpp"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <vector>

int take_screenshot(const char* path, int compression)
{
	const int w = graphics::prefs::window_width();
	const int h = graphics::prefs::window_height();
	surface shot(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, graphics::rgb24_rmask, graphics::rgb24_gmask,
	                                  graphics::rgb24_bmask, 0));
	if (!shot) {
		std::fprintf(stderr, "FAILED TO SAVE SCREENSHOT\n");
		return -1;
	}

	// Rows come back at the surface's pitch only with a pack alignment of 4,
	// whatever the caller left set.
	GLint alignment = 4;
	glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, shot->pixels);
	glPixelStorei(GL_PACK_ALIGNMENT, alignment);

	// OpenGL gives the bottom row first.
	const int pitch = shot->pitch;
	std::vector<Uint8> row(pitch);
	Uint8* pixels = static_cast<Uint8*>(shot->pixels);
	for (int i = 0; i < h / 2; ++i) {
		Uint8* a = pixels + i * pitch;
		Uint8* b = pixels + (h - 1 - i) * pitch;
		std::memcpy(row.data(), a, pitch);
		std::memcpy(a, b, pitch);
		std::memcpy(b, row.data(), pitch);
	}

	const int result = save_png(path, shot.get(), compression);
	if (result != 0) {
		std::fprintf(stderr, "FAILED TO SAVE SCREENSHOT\n");
		return -1;
	}
	std::fprintf(stderr, "SAVED SCREENSHOT TO %s, UPLOADING...\n", path);
	stats::upload_document(read_file(path), "upload-screenshot");
	std::fprintf(stderr, "UPLOADED SCREENSHOT\n");
	return 0;
}

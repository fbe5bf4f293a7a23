// Helpers shared by the graphics tests: surfaces from packed colour words, scratch directories.
#pragma once

#include "graphics/pixel_layout.hpp"
#include "graphics/png_writer.hpp"
#include "graphics/surface.hpp"
#include "tests/core/support/scratch_cwd.hpp"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace graphics_test {

// An engine-layout surface (bytes R, G, B, A) holding the packed 0xRRGGBBAA
// words row by row.
inline surface make_surface(int w, int h, const std::vector<std::uint32_t>& rgba)
{
	surface s = graphics::create_engine_surface(w, h);
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			graphics::write_rgba(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, rgba[std::size_t(y) * w + x]);
		}
	}
	return s;
}

inline surface make_filled(int w, int h, std::uint32_t rgba)
{
	return make_surface(w, h, std::vector<std::uint32_t>(std::size_t(w) * h, rgba));
}

// The packed word of pixel (x, y) of a 32-bit surface whose bytes are R, G, B, A.
inline std::uint32_t pixel_at(const surface& s, int x, int y)
{
	return graphics::read_rgba(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
}

// A fresh directory that is the working directory for the object's lifetime,
// with an "images" folder, the way the game's data directory is laid out.
class scratch_dir : public test_support::scratch_cwd
{
public:
	scratch_dir() : test_support::scratch_cwd("quillby-gfx-") { mkdir_p("images/palette"); }

	// Makes the directory and its parents, relative to the working directory.
	static void mkdir_p(const std::string& dir) { std::filesystem::create_directories(dir); }

	// Writes an image below "images/".
	static void write_image(const std::string& path, const surface& s)
	{
		const std::string full = "images/" + path;
		const std::string::size_type slash = full.rfind('/');
		mkdir_p(full.substr(0, slash));
		if (save_png(full.c_str(), s.get(), 6) != 0) {
			std::abort();
		}
	}
};

} // namespace graphics_test

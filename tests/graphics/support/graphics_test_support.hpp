// Helpers shared by the graphics tests: surfaces from packed colour words, scratch directories.
#pragma once

#include "graphics/pixel_layout.hpp"
#include "graphics/png_writer.hpp"
#include "graphics/surface.hpp"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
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
class scratch_dir
{
public:
	scratch_dir()
	{
		char templ[] = "/tmp/quillby-gfx-XXXXXX";
		path_ = mkdtemp(templ);
		char buf[4096];
		old_ = getcwd(buf, sizeof(buf));
		if (chdir(path_.c_str()) != 0) {
			std::abort();
		}
		mkdir_p("images/palette");
	}
	~scratch_dir()
	{
		if (chdir(old_.c_str()) != 0) {
			std::abort();
		}
		const std::string cmd = "rm -rf '" + path_ + "'";
		if (std::system(cmd.c_str()) != 0) {
			std::abort();
		}
	}
	const std::string& path() const { return path_; }

	static void mkdir_p(const std::string& dir)
	{
		const std::string cmd = "mkdir -p '" + dir + "'";
		if (std::system(cmd.c_str()) != 0) {
			std::abort();
		}
	}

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

private:
	std::string path_;
	std::string old_;
};

} // namespace graphics_test

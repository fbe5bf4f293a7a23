// Surfaces in the engine's fixed 32-bit layouts.
#include "graphics/surface.hpp"

#include "graphics/pixel_layout.hpp"

#include <mutex>

namespace graphics {

// Creates software surfaces in two fixed 32-bit layouts and converts others to the engine one.
// Each handle takes over the reference SDL returns, and conversion relies on a format description
// that is built once and shared.
surface create_surface(int width, int height)
{
	return surface(SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, scratch_rmask, scratch_gmask, scratch_bmask,
	                                    scratch_amask));
}

surface create_engine_surface(int width, int height)
{
	return surface(SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, engine_rmask, engine_gmask, engine_bmask,
	                                    engine_amask));
}

const SDL_PixelFormat& engine_pixel_format()
{
	// Filled once, by whichever thread gets here first.
	static SDL_PixelFormat format;
	static std::once_flag filled;
	std::call_once(filled, [] {
		// A throwaway 1x1 surface lets SDL work out the format's fields from the masks.
		SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, engine_rmask, engine_gmask, engine_bmask,
		                                      engine_amask);
		if (s) {
			format = *s->format;
			// The surface is freed next, so the copied format must not keep a pointer into it.
			format.palette = nullptr;
			SDL_FreeSurface(s);
		}
	});
	return format;
}

surface convert_to_engine_format(const surface& s)
{
	if (!s) {
		return surface();
	}
	// SDL gets a local copy, which keeps the shared format out of its reach.
	SDL_PixelFormat format = engine_pixel_format();
	return surface(SDL_ConvertSurface(s.get(), &format, 0));
}

} // namespace graphics

// The full-screen toggle.
#include "graphics/fullscreen.hpp"

#include "graphics/graphics_prefs.hpp"
#include "graphics/raster.hpp"

// Stores the flipped preference before set_video_mode, which reads it back to decide on
// SDL_FULLSCREEN.
bool toggle_fullscreen()
{
	graphics::prefs::set_fullscreen(!graphics::prefs::fullscreen());
	return graphics::set_video_mode(graphics::screen_width(), graphics::screen_height());
}

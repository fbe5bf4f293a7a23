// The settings the graphics code reads, taken from the preferences module.
#include "graphics/graphics_prefs.hpp"

#include "game/preferences.hpp"

namespace graphics {
namespace prefs {

namespace {

// Passes the graphics settings through to and from the preferences module, keeping no copies. The
// only state here is two test overrides, which are looked at before the module's own values. In
// this one 0 means no override, since the real words are -1 and -2.
int double_scale_override = 0;
bool use_16bpp_override = false;

} // namespace

int window_width() { return preferences::window_width(); }
int window_height() { return preferences::window_height(); }
int view_width() { return preferences::view_width(); }
int view_height() { return preferences::view_height(); }
bool fullscreen() { return preferences::fullscreen(); }
void set_fullscreen(bool value) { preferences::set_fullscreen(value); }
bool resizable() { return preferences::resizable(); }
bool screen_rotated() { return preferences::screen_rotated(); }

int double_scale_flag()
{
	return double_scale_override ? double_scale_override : preferences::double_scale_flag();
}

bool force_no_npot_textures() { return preferences::force_no_npot_textures(); }
// The override can only switch 16-bit textures on; while it is false the preference decides.
bool use_16bpp_textures() { return use_16bpp_override || preferences::use_16bpp_textures(); }
bool use_pixel_scaling() { return preferences::use_pixel_scaling(); }
const char* user_data_path() { return preferences::user_data_path(); }
bool tile_compile_mode() { return preferences::compiling_tiles(); }

void set_window_size(int w, int h)
{
	preferences::set_window_width(w);
	preferences::set_window_height(h);
}

// With a window 800 wide, widening the view from 800 to 1000 must turn the word from -1 to -2;
// writing back the unchanged window width gets it recomputed.
void set_view_size(int w, int h)
{
	preferences::set_view_width(w);
	preferences::set_view_height(h);
	// The word follows the widths; set the window again so both orders agree.
	preferences::set_window_width(preferences::window_width());
}

void set_use_pixel_scaling(bool value) { preferences::set_use_pixel_scaling(value); }
void set_tile_compile_mode(bool value) { preferences::set_compiling_tiles(value); }
void set_double_scale_flag_for_testing(int flag) { double_scale_override = flag; }
void set_use_16bpp_textures_for_testing(bool value) { use_16bpp_override = value; }

} // namespace prefs
} // namespace graphics

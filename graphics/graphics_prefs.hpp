// The settings the graphics code reads, in one place, so their source can change without touching the drawing code.
#pragma once

namespace graphics {
namespace prefs {

// Window size in pixels and view size in game pixels.
int window_width();
int window_height();
int view_width();
int view_height();

bool fullscreen();
void set_fullscreen(bool value);
bool resizable();
// Always false on this system.
bool screen_rotated();

// -1 when the window is at least as wide as the view, else -2; blits AND their
// integer screen positions with it.
int double_scale_flag();

bool force_no_npot_textures();
bool use_16bpp_textures();
bool use_pixel_scaling();

// The user data directory, ending in "/".
const char* user_data_path();

// While true (set only by the level-compiling tool), textures keep their
// surfaces after upload so that their pixels can still be read.
bool tile_compile_mode();

} // namespace prefs
} // namespace graphics

namespace graphics {
namespace prefs {

// Setters for the tools and tests that drive the graphics code directly. The
// sizes go to the preferences module (which recomputes the double-scale word).
void set_window_size(int w, int h);
void set_view_size(int w, int h);
void set_use_pixel_scaling(bool value);
void set_tile_compile_mode(bool value);

// Settings nothing in the program can set, for the tests of the code that reads
// them: a double-scale word of the test's choosing (0 gives the preferences'
// word back) and the 16-bit texture switch, which every option clears.
void set_double_scale_flag_for_testing(int flag);
void set_use_16bpp_textures_for_testing(bool value);

} // namespace prefs
} // namespace graphics

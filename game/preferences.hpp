// The player's and developer's settings: accessors and setters over the stored values.
#pragma once

#include <string>

namespace game_logic {
class formula_callable;
}

namespace preferences {

// Sound switches.
bool no_sound();
bool no_music();

// Paths. The level path and the user data path end in "/".
const std::string& level_path();
const char* user_data_path();
const char* save_file_path();
const char* auto_save_file_path();

// Debugging switches.
bool show_hitboxes();
bool show_control_areas();
bool debug();
bool show_fps();
// True when failing tests (names ending in "FAILS") are to be run too.
bool run_failing_tests();
void set_run_failing_tests(bool value);

// Screen and window.
bool use_pixel_scaling();
void set_use_pixel_scaling(bool value);
// True when the window is to cover the whole screen.
bool fullscreen();
// Only stores the setting: nothing changes until the video mode is set again.
void set_fullscreen(bool value);
bool resizable();
// Always false on this system.
bool screen_rotated();

// Game controls.
bool reverse_ab();
void set_reverse_ab(bool value);
const std::string& control_scheme();
void set_control_scheme(const std::string& scheme);
bool use_joystick();

// Data and textures.
bool load_compiled();
void set_load_compiled(bool value);
bool force_no_npot_textures();
bool use_16bpp_textures();
bool iphone_system();
// Set only by the level-compiling utility before it loads any level: tile
// definitions then record compiled copies and textures keep their surfaces.
bool compiling_tiles();
void set_compiling_tiles(bool value);

bool relay();
void set_relay(bool value);
bool send_stats();

// The anonymous user id: made on first use from the time and rand() when it
// is still 0. Made safe against a first call from the statistics writer by
// prepare_shared_values.
int user_id();
// Stores a loaded id; 0 means "not made yet".
void set_user_id(int id);
const std::string& version();
// Makes the user id and the version string on the calling thread, so that no
// later first use can race with another thread's.
void prepare_shared_values();

// View size in game units and window size in pixels.
int view_width();
int view_height();
int window_width();
int window_height();
// The view width, then the flag word recomputed from window and view widths.
void set_view_width(int w);
// The flag word is left as it is.
void set_view_height(int h);
// Inside an editor screen-size scope the view width follows and the flag word
// becomes -1; outside, the flag word is recomputed.
void set_window_width(int w);
// Inside an editor screen-size scope the view height follows.
void set_window_height(int h);
// Widths become heights x 16 / 9 (window and view), then the flag word is recomputed.
void set_widescreen();

int frame_time_millis();

// The word drawing code ANDs with every screen x and y: -1 when the window is
// at least as wide as the view (positions unchanged), -2 otherwise (rounded
// down to even numbers).
int double_scale_flag();
// Bit 0 of the flag word: true when positions are not rounded.
bool double_scale();

// While alive, the view is the size of the window (the level editor and the
// object-creation utility hold one). Scopes must end in reverse order.
class editor_screen_size_scope {
public:
	editor_screen_size_scope();
	~editor_screen_size_scope();
	editor_screen_size_scope(const editor_screen_size_scope&) = delete;
	editor_screen_size_scope& operator=(const editor_screen_size_scope&) = delete;

private:
	int width_;
	int height_;
};

// Makes the built-in formula constants "DOUBLE_SCALE" and the handheld flag
// answer from this store (the other constant sources are left as they are).
// Runs once while the program loads; tests call it again after replacing the sources.
void install_formula_constant_sources();

// The persistent game registry, saved in the preferences file.
game_logic::formula_callable* registry();

// User data path := path (a "/" appended when missing), save files inside it.
// The level path stays as it is.
void set_config_path(const std::string& path);
// A leading "~" becomes "PROGDIR:"; any other path stays unchanged.
void expand_path(std::string& path);
// expand_path on the level, save, auto-save and user data paths, in that order.
void expand_data_paths();
// Opens or creates the user data directory; false when that failed.
bool create_user_data_dir();

// Applies one command-line argument; false when it is not one of ours (the
// store is then unchanged). A "--set-fps=" value that is not a positive whole
// number is not one of ours either.
bool parse_arg(const char* arg);

// The preferences file "preferences.cfg": read from the default user data
// directory before the command line, written to the configured one at exit.
void load_preferences();
void save_preferences();

// Puts every setting back to its built-in default (for tests and tools that
// drive several configurations in one process).
void reset_to_defaults();

} // namespace preferences

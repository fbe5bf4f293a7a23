// The record behind the preferences accessors, shared by the store, the option parser and the preferences file.
#pragma once

#include <string>

namespace preferences {
namespace internal {

// A number's text as preferences.cfg had it (a volume, the user id), when the
// file's text is not the one the number read from it would be written as (a
// number held to the values there are, or no number at all): while the number
// stays as it was read, the file is written back with the text the user gave.
struct kept_number {
	std::string text;
	int read_as = -1; // thousandths for a volume
	bool held = false;
};

struct settings {
	settings();

	// Flag word := -1 when the window is at least as wide as the view, else -2.
	void recompute_double_scale_flag();

	bool no_sound;
	bool no_music;
	std::string level_path;
	std::string user_data_path;
	std::string save_file_path;
	std::string auto_save_file_path;
	bool show_hitboxes;
	bool show_control_areas;
	bool use_pixel_scaling;
	bool fullscreen;
	bool resizable;
	bool reverse_ab;
	std::string control_scheme;
	bool load_compiled;
	bool force_no_npot_textures;
	bool debug;
	bool show_fps;
	bool use_16bpp_textures;
	bool iphone_system;
	bool compiling_tiles;
	bool relay;
	bool run_failing_tests;
	int view_width;
	int view_height;
	int window_width;
	int window_height;
	int frame_time_millis;
	bool use_joystick;
	bool send_stats;
	int double_scale_flag;
	int editor_scope_count;
	kept_number sound_volume_text;
	kept_number music_volume_text;
	kept_number user_id_text;
};

// The one store of the process.
settings& store();

} // namespace internal
} // namespace preferences

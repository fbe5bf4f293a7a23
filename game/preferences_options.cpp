// The command-line options that set preferences: one argument at a time, later ones overriding earlier ones.
#include <boost/lexical_cast.hpp>

#include <cstring>
#include <iostream>
#include <string>

#include "game/preferences.hpp"
#include "game/preferences_internal.hpp"

namespace preferences {

namespace {

using internal::settings;

// The machine presets run at 60 frames per second.
const int preset_frame_time = 1000 / 60;

void preset(settings& s, int window_w, int window_h, int view_w, int view_h, int flag)
{
	s.force_no_npot_textures = true;
	s.frame_time_millis = preset_frame_time;
	s.window_width = window_w;
	s.window_height = window_h;
	s.view_width = view_w;
	s.view_height = view_h;
	s.double_scale_flag = flag;
}

struct switch_option {
	const char* text;
	void (*apply)(settings& s);
};

// Options compared with the whole argument, in the order they are tried.
const switch_option switch_options[] = {
    {"--show-hitboxes", [](settings& s) { s.show_hitboxes = true; }},
    {"--show-controls", [](settings& s) { s.show_control_areas = true; }},
    {"--scale", [](settings& s) { s.use_pixel_scaling = true; }},
    {"--no-sound", [](settings& s) { s.no_sound = true; }},
    {"--no-music", [](settings& s) { s.no_music = true; }},
    {"--sound", [](settings& s) { s.no_sound = false; }},
    {"--music", [](settings& s) { s.no_music = false; }},
    {"--fullscreen", [](settings& s) { s.fullscreen = true; }},
    {"--windowed", [](settings& s) { s.fullscreen = false; }},
    {"--resizable", [](settings& s) { s.resizable = true; }},
    {"--no-resizable", [](settings& s) { s.resizable = false; }},
    {"--widescreen", [](settings&) { set_widescreen(); }},
    {"--bigscreen",
     [](settings& s) {
	     // The flag word is deliberately left alone here.
	     s.view_height = s.window_height;
	     s.view_width = s.window_width;
     }},
    {"--potonly", [](settings& s) { s.force_no_npot_textures = true; }},
    // Both texture options clear the 16-bit switch; nothing sets it.
    {"--textures16", [](settings& s) { s.use_16bpp_textures = false; }},
    {"--textures32", [](settings& s) { s.use_16bpp_textures = false; }},
    {"--debug", [](settings& s) { s.debug = true; }},
    {"--no-debug", [](settings& s) { s.debug = false; }},
    {"--lowmachineos4",
     [](settings& s) {
	     preset(s, 640, 480, 640, 480, -1);
	     s.iphone_system = false;
	     s.use_16bpp_textures = false;
     }},
    {"--highmachineos4", [](settings& s) { preset(s, 1024, 768, 1024, 768, -1); }},
    {"--wvgaos4", [](settings& s) { preset(s, 800, 600, 800, 480, -1); }},
    {"--native",
     [](settings& s) {
	     s.view_width = 2 * s.window_width;
	     s.view_height = 2 * s.window_height;
	     s.recompute_double_scale_flag();
     }},
    {"--nativeos4", [](settings& s) { preset(s, 640, 480, 1280, 960, -2); }},
    {"--fps", [](settings& s) { s.show_fps = true; }},
    {"--no-fps", [](settings& s) { s.show_fps = false; }},
    {"--send-stats", [](settings& s) { s.send_stats = true; }},
    {"--no-send-stats", [](settings& s) { s.send_stats = false; }},
    {"--joystick", [](settings& s) { s.use_joystick = true; }},
    {"--no-joystick", [](settings& s) { s.use_joystick = false; }},
    {"--relay", [](settings& s) { s.relay = true; }},
    {"--failing-tests", [](settings& s) { s.run_failing_tests = true; }},
};

// "--set-fps=N": the frame time becomes 1000 / N. A value that is no whole
// number, a rate of 0 or below (which would divide by zero or store a
// negative frame time), or one above 1000 (a frame time of 0 milliseconds,
// which the frame loop would divide by) is not accepted: the argument counts
// as unrecognised.
bool apply_set_fps(settings& s, const std::string& value)
{
	int fps = 0;
	if (!boost::conversion::try_lexical_convert(value, fps) || fps <= 0 || fps > 1000) {
		return false;
	}
	s.frame_time_millis = 1000 / fps;
	std::cerr << "FPS: " << value << " = " << s.frame_time_millis << "ms/frame\n";
	return true;
}

} // namespace

bool parse_arg(const char* arg)
{
	const std::string whole = arg;
	std::string key;
	std::string value;
	const std::string::size_type equals = whole.find('=');
	if (equals != std::string::npos) {
		key = whole.substr(0, equals);
		value = whole.substr(equals + 1);
	}

	settings& s = internal::store();
	if (key == "--level-path") {
		s.level_path = value + "/";
		return true;
	}

	for (const switch_option& option : switch_options) {
		if (whole == option.text) {
			option.apply(s);
			return true;
		}
	}

	if (!value.empty()) {
		if (key == "--set-fps") {
			return apply_set_fps(s, value);
		}
		if (key == "--config-path") {
			set_config_path(value);
			return true;
		}
	}
	return false;
}

} // namespace preferences

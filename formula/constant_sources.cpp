// The default sources of the built-in formula constants, used until their owners install the real ones.
#include "formula/constant_sources.hpp"

#include <cctype>

namespace game_logic {

namespace {

// Key symbols of SDL 1.2 for the keys bound at start.
enum { KEY_UP = 273, KEY_DOWN = 274, KEY_RIGHT = 275, KEY_LEFT = 276 };

int default_screen_width() { return 800; }
int default_screen_height() { return 600; }
int default_double_scale() { return 1; }
bool default_iphone_system() { return false; }

// The table is indexed by control, so control 2 gives KEY_LEFT, 276; -1 and 7 fall outside it and
// give 0, which default_get_key_name turns into UNKNOWN.
int default_get_keycode(int control) {
	static const int bindings[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, 'd', 'a', 's'};
	if(control < 0 || control >= static_cast<int>(sizeof(bindings) / sizeof(bindings[0]))) {
		return 0;
	}
	return bindings[control];
}

std::string default_get_key_name(int keycode) {
	switch(keycode) {
	case KEY_UP: return "\xe2\x86\x91";
	case KEY_DOWN: return "\xe2\x86\x93";
	case KEY_LEFT: return "\xe2\x86\x90";
	case KEY_RIGHT: return "\xe2\x86\x92";
	default: break;
	}
	// Printable characters other than the space, 33 to 126: 'd' becomes D. The arrow codes lie
	// above this range and need their own cases.
	if(keycode > 32 && keycode < 127) {
		return std::string(1, static_cast<char>(std::toupper(keycode)));
	}
	return "UNKNOWN";
}

// Built on the first call, so it is ready even for code that runs during static initialisation;
// set_constant_sources writes through the reference.
constant_sources& sources() {
	static constant_sources s = default_constant_sources();
	return s;
}

}  // namespace

// The struct gives its pointers no initial values, so each one has to be set here.
constant_sources default_constant_sources() {
	constant_sources s;
	s.screen_width = default_screen_width;
	s.screen_height = default_screen_height;
	s.double_scale = default_double_scale;
	s.iphone_system = default_iphone_system;
	s.get_keycode = default_get_keycode;
	s.get_key_name = default_get_key_name;
	return s;
}

const constant_sources& get_constant_sources() { return sources(); }

void set_constant_sources(const constant_sources& s) { sources() = s; }

}  // namespace game_logic

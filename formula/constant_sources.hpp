// Where the built-in formula constants read the display, the device class and the key bindings.
#pragma once

#include <string>

namespace game_logic {

// The outside values that "SCREEN_WIDTH", "UP_KEY" and the other built-in
// constants report. The subsystems that own these values (graphics, the GUI
// toolkit, the preferences and controls) install their own functions at
// start-up; until then the defaults of a fresh program answer: an 800 by 600
// view at zoom 1, a window as wide as the view, no handheld mode, the arrow
// keys and d, a, s bound to the controls.
struct constant_sources {
	int (*screen_width)();
	int (*screen_height)();
	int (*double_scale)();
	bool (*iphone_system)();
	// Control 0 up, 1 down, 2 left, 3 right, 4 attack, 5 jump, 6 tongue.
	int (*get_keycode)(int control);
	std::string (*get_key_name)(int keycode);
};

// The sources in force. Set them before formulas are parsed on any thread.
const constant_sources& get_constant_sources();
void set_constant_sources(const constant_sources& sources);
// The defaults described above.
constant_sources default_constant_sources();

}  // namespace game_logic

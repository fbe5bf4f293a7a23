// Joysticks: the manager that opens and closes them, and direction and button queries over all of them.
#pragma once

#include <vector>

// Opens every joystick on construction and closes them all on destruction.
class joystick_manager
{
public:
	joystick_manager();
	~joystick_manager();
	joystick_manager(const joystick_manager&) = delete;
	joystick_manager& operator=(const joystick_manager&) = delete;
};

namespace joystick {

// Every query answers false while the joystick preference is off.
void update();
bool button(int n);
bool left();
bool right();
bool up();
bool down();
// The number of open joysticks, then axis 0 and axis 1 of each.
std::vector<int> get_info();
void close_all();

// The readings the direction queries look at, for one joystick.
struct reading {
	int axis0;
	int axis1;
	std::vector<int> hats;
};

// The direction tests of one reading (strict: +-8192 does not count).
bool reading_left(const reading& r);
bool reading_right(const reading& r);
bool reading_up(const reading& r);
bool reading_down(const reading& r);

} // namespace joystick

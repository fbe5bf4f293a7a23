// The open joysticks and the direction and button queries over them.
#include "game/joystick.hpp"

#include "game/preferences.hpp"

#include <SDL.h>

#include <algorithm>

namespace joystick {

namespace {

// The one list shared by the manager and the queries, built on the first call. It holds only
// handles that opened, so its users test none for null.
std::vector<SDL_Joystick*>& joysticks()
{
	static std::vector<SDL_Joystick*> list;
	return list;
}

// SDL axes run from -32768 to 32767, so a stick must pass a quarter of its travel to count.
const int axis_threshold = 8192;

// The hat positions that count for each direction (diagonals count for both).
const int right_hats[] = {SDL_HAT_RIGHT, SDL_HAT_RIGHTUP, SDL_HAT_RIGHTDOWN};
const int left_hats[] = {SDL_HAT_LEFT, SDL_HAT_LEFTUP, SDL_HAT_LEFTDOWN};
const int down_hats[] = {SDL_HAT_DOWN, SDL_HAT_RIGHTDOWN, SDL_HAT_LEFTDOWN};
const int up_hats[] = {SDL_HAT_UP, SDL_HAT_RIGHTUP, SDL_HAT_LEFTUP};

// A hat reports one combined position, so each direction lists its diagonals and matches by
// equality: SDL_HAT_RIGHTUP is found in both right_hats and up_hats.
bool any_hat(const reading& r, const int (&values)[3])
{
	for (int hat : r.hats) {
		if (std::find(std::begin(values), std::end(values), hat) != std::end(values)) {
			return true;
		}
	}
	return false;
}

reading read_joystick(SDL_Joystick* j)
{
	reading r;
	r.axis0 = SDL_JoystickGetAxis(j, 0);
	r.axis1 = SDL_JoystickGetAxis(j, 1);
	const int nhats = SDL_JoystickNumHats(j);
	for (int n = 0; n < nhats; ++n) {
		r.hats.push_back(SDL_JoystickGetHat(j, n));
	}
	return r;
}

bool any_joystick(bool (*test)(const reading&))
{
	if (!preferences::use_joystick()) {
		return false;
	}
	for (SDL_Joystick* j : joysticks()) {
		if (test(read_joystick(j))) {
			return true;
		}
	}
	return false;
}

} // namespace

bool reading_right(const reading& r) { return r.axis0 > axis_threshold || any_hat(r, right_hats); }
bool reading_left(const reading& r) { return r.axis0 < -axis_threshold || any_hat(r, left_hats); }
bool reading_down(const reading& r) { return r.axis1 > axis_threshold || any_hat(r, down_hats); }
bool reading_up(const reading& r) { return r.axis1 < -axis_threshold || any_hat(r, up_hats); }

void update()
{
	// SDL crashes refreshing joysticks its subsystem never opened (a test, a
	// tool run without the game's start-up).
	if (preferences::use_joystick() && SDL_WasInit(SDL_INIT_JOYSTICK)) {
		SDL_JoystickUpdate();
	}
}

bool button(int n)
{
	if (!preferences::use_joystick() || n < 0) {
		return false;
	}
	for (SDL_Joystick* j : joysticks()) {
		// The count is checked per joystick: button 5 is skipped on one with four buttons but
		// still found on another with eight.
		if (SDL_JoystickNumButtons(j) > n && SDL_JoystickGetButton(j, n)) {
			return true;
		}
	}
	return false;
}

bool left() { return any_joystick(reading_left); }
bool right() { return any_joystick(reading_right); }
bool up() { return any_joystick(reading_up); }
bool down() { return any_joystick(reading_down); }

// Unlike the direction queries, this does not consult the preference. Two open joysticks give five
// numbers.
std::vector<int> get_info()
{
	std::vector<int> info;
	info.push_back(static_cast<int>(joysticks().size()));
	for (SDL_Joystick* j : joysticks()) {
		info.push_back(SDL_JoystickGetAxis(j, 0));
		info.push_back(SDL_JoystickGetAxis(j, 1));
	}
	return info;
}

void close_all()
{
	for (SDL_Joystick* j : joysticks()) {
		SDL_JoystickClose(j);
	}
	// Emptying the list drops the closed handles, so a later call, such as the manager's
	// destructor after an explicit close_all, closes nothing twice.
	joysticks().clear();
}

} // namespace joystick

joystick_manager::joystick_manager()
{
	const int count = SDL_NumJoysticks();
	for (int n = 0; n < count; ++n) {
		SDL_Joystick* j = SDL_JoystickOpen(n);
		// A device that fails to open is left out, so a position in the list need not be SDL's
		// device number.
		if (j) {
			joystick::joysticks().push_back(j);
		}
	}
}

joystick_manager::~joystick_manager() { joystick::close_all(); }

// The camera record of a view and the one step it moves each frame toward what it follows.
#pragma once

#include "core/geometry.hpp"

#include <vector>

// Kept from frame to frame. Positions are hundredths of a level pixel unless
// named otherwise; the reset state is the default-constructed one.
struct screen_position {
	// False until the camera has been placed; the next update then places it
	// at once instead of easing it.
	bool init = false;
	// Top-left corner of the view.
	int x = 0, y = 0;
	// Feet of the followed object at the previous update, in level pixels;
	// both 0 means there is no previous position.
	int focus_x = 0, focus_y = 0;
	// Added to the position at every update; the velocities are damped.
	int shake_x_offset = 0, shake_y_offset = 0;
	int shake_x_velocity = 0, shake_y_velocity = 0;
	// 0 to 1000: the flip transition's horizontal squeeze of the view.
	int flip_rotation = 0;
	// Set whenever the record is reset; read by nothing.
	int reserved = -1;
	// Eases toward the level's zoom.
	float zoom = 1.0f;
};

// The camera of the running game.
screen_position& last_draw_position();

// The range the centre of a W by H view may take over a level's boundaries;
// a level narrower (lower) than the view pins the centre to its middle.
struct camera_bounds {
	camera_bounds(const rect& boundaries, int view_w, int view_h);
	int min_x, max_x, min_y, max_y;
	// The lower bound first; the upper one wins when they cross.
	int clamp_x(int v) const;
	int clamp_y(int v) const;
};

// The level's zoom as the camera uses it: its divisors need 1 to 10.
int camera_zoom(int level_zoom);

// What one camera update reads of the level and of the followed object.
struct camera_input {
	rect boundaries;
	// Pixels per frame.
	point auto_move;
	// The level's "zoom", as stored.
	int zoom = 1;
	// Feet of the objects of the level's "focus" list.
	std::vector<point> focus_list;
	bool locked = false;
	point lock_screen;
	bool speech_dialog = false;
	// The followed object.
	point feet;
	int vertical_look = 0;
	// The drawn view in game pixels, and the preferences' view height.
	int view_w = 800, view_h = 600;
	int view_height_setting = 600;
};

// One step of the camera toward its target: auto-move, look-ahead, bounds,
// the focus list, the lock, easing, shake and zoom.
void update_camera(screen_position& pos, const camera_input& in);

// Half the width squeezed away on each side by the flip transition.
int flip_squeeze(int window_width, int flip_rotation);

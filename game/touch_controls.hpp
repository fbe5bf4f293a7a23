// The on-screen (touch) control hooks: inert on this system, nothing is ever pressed.
#pragma once

namespace touch_controls {

// Leaves both coordinates unchanged.
void translate_mouse_coords(int* x, int* y);
void draw();
void set_underwater_controls(bool value);
void set_can_interact(bool value);
void set_on_platform(bool value);
void set_standing(bool value);
// False: no direction; x and y are left untouched.
bool underwater_direction(float* x, float* y);
bool up();
bool down();
bool left();
bool right();
bool attack();
bool jump();
bool tongue();
void read_controls();
int tilt();

} // namespace touch_controls

// Inert on-screen controls: a touch-screen build would fill these hooks.
#include "game/touch_controls.hpp"

namespace touch_controls {

void translate_mouse_coords(int*, int*) {}
void draw() {}
void set_underwater_controls(bool) {}
void set_can_interact(bool) {}
void set_on_platform(bool) {}
void set_standing(bool) {}
bool underwater_direction(float*, float*) { return false; }
bool up() { return false; }
bool down() { return false; }
bool left() { return false; }
bool right() { return false; }
bool attack() { return false; }
bool jump() { return false; }
bool tongue() { return false; }
void read_controls() {}
int tilt() { return 0; }

} // namespace touch_controls

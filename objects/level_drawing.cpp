// What the narrow level draws of itself: a cleared background and its active objects. Backgrounds, tile
// layers, water, the GUI and speech dialogs are drawn here once the level has them.
#include "objects/level_interface.hpp"

#include <GL/gl.h>

void level::draw_background(int, int, int) const
{
	glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	glClear(GL_COLOR_BUFFER_BIT);
}

void level::draw(int, int, int, int) const
{
	for (const entity_ptr& e : active_chars_) {
		e->draw();
	}
}

void level::draw_status() const {}

// The editor's mouse handlers: where a press or release lands in the level and what each tool does with it.
#include <SDL.h>

#include "editor/editor.hpp"

std::vector<point>& editor::pencil_stroke_points()
{
	static std::vector<point> points;
	return points;
}

void editor::handle_mouse_button_down(const SDL_MouseButtonEvent&) {}

void editor::handle_mouse_button_up(const SDL_MouseButtonEvent&) {}

void editor::handle_drawing_rect(int, int) {}

void editor::paint_tile_rect(int, int, int, int) {}

void editor::end_drawing_rect()
{
	drawing_rect_ = false;
}

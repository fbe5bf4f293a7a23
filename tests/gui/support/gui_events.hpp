// SDL events made in code for the widget tests that need no real input (the window tests send theirs through
// the X server, tests/gui/support/gui_window.hpp).
#pragma once

#include <SDL.h>

#include <cstring>

namespace gui_test
{

// A mouse event at (x, y) as SDL makes it (button events with the left button).
inline SDL_Event mouse_event(Uint8 type, int x, int y)
{
	SDL_Event e;
	std::memset(&e, 0, sizeof(e));
	e.type = type;
	if (type == SDL_MOUSEMOTION) {
		e.motion.x = Uint16(x);
		e.motion.y = Uint16(y);
	} else {
		e.button.x = Uint16(x);
		e.button.y = Uint16(y);
		e.button.button = SDL_BUTTON_LEFT;
	}
	return e;
}

} // namespace gui_test

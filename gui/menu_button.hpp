// The on-screen button in the top right corner of the screen, drawn as the menu button or the skip
// button: the hit test that tracks whether it is held down, and its drawing.
#pragma once

#include <SDL.h>

#include "game/flag_pair.hpp"

// True when the event completes a click (a mouse button released over the
// button); keeps the held-down flag (state.second) up to date. Events other
// than mouse motion and buttons change nothing.
bool menu_button_hit(flag_pair& state, const SDL_Event& event);

// The skip button when skip is true, else the menu button, held down or not.
void draw_menu_button(const flag_pair& state, bool skip);

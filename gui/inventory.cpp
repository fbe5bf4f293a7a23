// The powerup selector's loop: its own events, the six slots with the selector and counts, the second list
// below.
#include "gui/inventory.hpp"

#include "game/controls.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"
#include "gui/gui_section.hpp"
#include "objects/frame.hpp"
#include "objects/powerup.hpp"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <iostream>

namespace gui
{

namespace
{

// Blocks its caller in a loop that rebuilds the slot list from the player's powerups, handles the
// waiting events and draws one frame. The selection is an index into that list and outlives it
// from pass to pass. The list is built before the events are read, so a choice shows in the slots
// one pass later. The first four controls here are both the key numbers looked up and the
// directions inventory_move takes.
enum { CONTROL_UP, CONTROL_DOWN, CONTROL_LEFT, CONTROL_RIGHT, CONTROL_JUMP = 5 };

const int slots = 6;

// Counts over the whole held list, not just one run of neighbours.
int count_of(const std::vector<const_powerup_ptr>& held, const const_powerup_ptr& p)
{
	return int(std::count(held.begin(), held.end(), p));
}

} // namespace

std::vector<const_powerup_ptr> inventory_entries(const std::vector<const_powerup_ptr>& held,
                                                 const const_powerup_ptr& empty)
{
	std::vector<const_powerup_ptr> out;
	for (const const_powerup_ptr& p : held) {
		// Only neighbours are compared, so the same powerup in two separate runs gets two entries.
		// Held A, A, B becomes A, B, then B, A after the reversal, and four empty entries follow.
		if (out.empty() || out.back() != p) {
			out.push_back(p);
		}
	}
	std::reverse(out.begin(), out.end());
	// A null empty powerup skips the filling; the list then keeps its own length and may have no
	// entries.
	while (empty && out.size() <= 5) {
		out.push_back(empty);
	}
	return out;
}

int inventory_move(int s, int control)
{
	switch (control) {
	case CONTROL_UP:
		// With two rows, up and down both swap the row. Adding 9 instead of subtracting 3 keeps
		// the sum positive: slot 1 gives 10 % 6 = 4.
		return (s + 9) % slots;
	case CONTROL_DOWN:
		return (s + 3) % slots;
	case CONTROL_LEFT:
		// Left and right wrap inside their row: left from 0 goes to 2 and from 3 to 5, right from
		// 2 to 0 and from 5 to 3.
		return s == 3 ? 5 : (s - 1 == -1 ? 2 : s - 1);
	case CONTROL_RIGHT:
		return s == 2 ? 0 : (s + 1 == 6 ? 3 : s + 1);
	default:
		return s;
	}
}

void show_inventory(level*, entity& player)
{
	if (!gui_section::has("powerup_selector")) {
		std::cerr << "ERROR: selector frame not found\n";
		return;
	}
	const const_gui_section_ptr selector = gui_section::get("powerup_selector");
	const const_powerup_ptr empty = powerup::get("empty");
	const graphics::texture background = graphics::texture::get("gui/inventory.png");
	int selected = 0;
	for (;;) {
		const std::vector<const_powerup_ptr>& held = player.powerups();
		const std::vector<const_powerup_ptr> entries = inventory_entries(held, empty);
		SDL_Event event;
		while (SDL_PollEvent(&event)) {
			if (event.type == SDL_QUIT) {
				return;
			}
			if (event.type != SDL_KEYDOWN) {
				continue;
			}
			const int key = event.key.keysym.sym;
			if (key == SDLK_ESCAPE || key == SDLK_SPACE) {
				return;
			}
			for (int control : {CONTROL_UP, CONTROL_DOWN, CONTROL_LEFT, CONTROL_RIGHT}) {
				if (key == controls::get_keycode(control)) {
					selected = inventory_move(selected, control);
					break;
				}
			}
			// Without the empty powerup the list may be short: a slot past its
			// end holds nothing to choose.
			if (key == controls::get_keycode(CONTROL_JUMP) && selected >= 0 &&
			    selected < int(entries.size())) {
				const const_powerup_ptr p = entries[std::size_t(selected)];
				if (p != empty) {
					// The count is read before the first call, so changes the hook makes to the
					// holdings cannot alter the number of calls.
					const int n = player.powerup_count(p);
					for (int i = 0; i < n; ++i) {
						player.powerup_hook(p);
					}
					selected = 0;
				}
			}
		}

		graphics::prepare_raster();
		// At least 1, because the texture coordinates below are divided by these.
		const GLfloat tw = GLfloat(std::max(background.width(), 1)),
		              th = GLfloat(std::max(background.height(), 1));
		graphics::blit_texture(background, 0, 0, 800, 480, 0, 0, 0, 400 / tw, 240 / th);
		for (std::size_t i = 0; i < entries.size(); ++i) {
			// Three slots to a row: slot 4 is column 1 of row 1, at x 254 and y 102.
			const int x = 208 + 46 * int(i % 3), y = 36 + 66 * int(i / 3);
			if (int(i) == selected) {
				// Drawn before the icon, which then lies on top of it.
				selector->blit(x - 2, y - 1, selector->width(), selector->height());
			}
			if (entries[i]) {
				entries[i]->icon().draw(x, y, true, false, 0, 0);
			}
			const int c = count_of(held, entries[i]);
			if (c > 0) {
				// The numbers sit side by side in the background texture, 9 pixels apart: a count
				// of 2 takes x 191 to 200, drawn at double size.
				graphics::blit_texture(background, x + 18, y + 38, 18, 18, 0, GLfloat(173 + 9 * c) / tw,
				                       313 / th, GLfloat(182 + 9 * c) / tw, 322 / th);
			}
		}
		const std::vector<const_powerup_ptr>& second = player.secondary_powerups();
		for (std::size_t j = 0; j < second.size(); ++j) {
			second[j]->icon().draw(200 + 46 * int(j), 183, true, false, 0, 0);
		}
		glFlush();
		SDL_GL_SwapBuffers();
		SDL_Delay(20);
	}
}

} // namespace gui

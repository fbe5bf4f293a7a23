// The on-screen menu and skip buttons: eight GUI sections by kind, state and screen, drawn at double size
// 10 pixels in from the top right corner, or at their own size on a 1024-pixel-wide screen.
#include "gui/menu_button.hpp"

#include <string>

#include "game/touch_controls.hpp"
#include "graphics/raster.hpp"
#include "gui/gui_section.hpp"

namespace
{

bool ipad_screen()
{
	return graphics::screen_width() == 1024;
}

const_gui_section_ptr button_section(bool skip, bool down)
{
	return gui_section::get(std::string(skip ? "skip" : "menu") + "_button_" + (down ? "down" : "normal") +
	                        (ipad_screen() ? "_ipad" : ""));
}

} // namespace

bool menu_button_hit(flag_pair& state, const SDL_Event& event)
{
	int x = 0, y = 0;
	bool held = false;
	switch (event.type) {
	case SDL_MOUSEMOTION:
		x = event.motion.x;
		y = event.motion.y;
		held = event.motion.state != 0;
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		x = event.button.x;
		y = event.button.y;
		held = event.type == SDL_MOUSEBUTTONDOWN;
		break;
	default:
		return false;
	}
	touch_controls::translate_mouse_coords(&x, &y);
	// Measured by the normal menu button on every screen: the area reaches
	// 20 pixels past the double-size button, up to the screen's corner.
	const rect& area = gui_section::get("menu_button_normal")->area();
	const bool hit = x > graphics::screen_width() - 2 * area.w() - 30 && y < 2 * area.h() + 30;
	state.second = hit && held;
	return hit && event.type == SDL_MOUSEBUTTONUP;
}

void draw_menu_button(const flag_pair& state, bool skip)
{
	const const_gui_section_ptr s = button_section(skip, state.second);
	const int w = s->area().w();
	const int h = s->area().h();
	if (ipad_screen()) {
		s->blit(1014 - w, 10, w, h);
	} else {
		s->blit(graphics::screen_width() - 2 * w - 10, 10, 2 * w, 2 * h);
	}
}

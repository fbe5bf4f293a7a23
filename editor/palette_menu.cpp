// The side panels' shared pieces: the outline colour and the menus' place and closing.
#include "editor/palette_menu.hpp"

#include <SDL.h>

#include "graphics/raster.hpp"
#include "gui/dialog.hpp"

namespace editor_dialogs
{

graphics::color outline_colour(bool current)
{
	return current ? graphics::color(255, 255, 255, 255) : graphics::color(0, 0, 0, 0);
}

point menu_position(const gui::dialog& panel, const gui::widget& menu)
{
	int mx = 0, my = 0;
	SDL_GetMouseState(&mx, &my);
	if (mx + menu.width() > graphics::screen_width()) {
		mx = graphics::screen_width() - menu.width();
	}
	if (my + menu.height() > graphics::screen_height()) {
		my = graphics::screen_height() - menu.height();
	}
	return point(mx - panel.x(), my - panel.y());
}

void show_menu(gui::dialog& panel, gui::widget_ptr& slot, const gui::widget_ptr& menu, int x, int y)
{
	if (slot) {
		panel.remove_widget(slot);
	}
	slot = menu;
	panel.add_widget(slot, x, y);
}

void close_menu(gui::dialog& panel, gui::widget_ptr& slot)
{
	if (slot) {
		panel.remove_widget(slot);
	}
	slot.reset();
}

bool escape_closes_menu(gui::dialog& panel, gui::widget_ptr& slot, const SDL_Event& event, bool claimed)
{
	if (claimed || !slot || event.type != SDL_KEYDOWN || event.key.keysym.sym != SDLK_ESCAPE) {
		return false;
	}
	close_menu(panel, slot);
	return true;
}

} // namespace editor_dialogs

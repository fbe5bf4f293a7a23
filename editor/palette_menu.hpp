// What the side panels share: the palettes' white outline of the current entry, and where their menus open
// and how they close.
#pragma once

#include <SDL.h>

#include "core/geometry.hpp"
#include "graphics/color_utils.hpp"

#include "gui/widget.hpp"

namespace gui
{
class dialog;
} // namespace gui

namespace editor_dialogs
{

// Opaque white round the current entry; transparent (invisible) round the others.
graphics::color outline_colour(bool current);

// The pointer's position, moved so that the menu stays on the screen, then made
// relative to the panel.
point menu_position(const gui::dialog& panel, const gui::widget& menu);

// Puts the menu on the panel at (x, y) in place of the one the slot holds; the
// slot keeps it until close_menu.
void show_menu(gui::dialog& panel, gui::widget_ptr& slot, const gui::widget_ptr& menu, int x, int y);
// Takes the slot's menu off the panel (when it is still there) and empties the slot.
void close_menu(gui::dialog& panel, gui::widget_ptr& slot);
// Escape while the slot holds a menu closes that menu only: true, the key taken, so that it neither
// closes the dialog holding the menu nor reaches the editor, which would leave.
bool escape_closes_menu(gui::dialog& panel, gui::widget_ptr& slot, const SDL_Event& event, bool claimed);

} // namespace editor_dialogs

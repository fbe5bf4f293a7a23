// What the side panels share: the palettes' white outline of the current entry, where their menus open and
// how they close, and texts held to the panel's width.
#pragma once

#include <SDL.h>

#include <string>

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

// The text as it shows in the width, in the TrueType face at the size: cut at the
// first line break or where it would grow wider, "..." ending what was cut.
std::string fitted_text(const std::string& text, int width, int size = 14);
// The text in lines that show in the width: broken at blanks, and inside a word
// longer than the width; at most max_lines of them, "..." ending what was cut.
std::string wrapped_text(const std::string& text, int width, int max_lines, int size = 14);

} // namespace editor_dialogs

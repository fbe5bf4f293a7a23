// What the two palettes share: the white outline of the current entry and where the category menu opens.
#pragma once

#include "core/geometry.hpp"
#include "graphics/color_utils.hpp"

namespace gui
{
class dialog;
class widget;
} // namespace gui

namespace editor_dialogs
{

// Opaque white round the current entry; transparent (invisible) round the others.
graphics::color outline_colour(bool current);

// The pointer's position, moved so that the menu stays on the screen, then made
// relative to the panel.
point menu_position(const gui::dialog& panel, const gui::widget& menu);

} // namespace editor_dialogs

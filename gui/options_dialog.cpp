// The options dialog's frame and the hidden-name test of directory listings.
#include "gui/options_dialog.hpp"

#include "graphics/raster.hpp"

// Draws a dialog's frame as two filled rectangles and tests names for a leading dot.
options_dialog::options_dialog(int x, int y, int w, int h) : gui::dialog(x, y, w, h) {}

void options_dialog::handle_draw() const
{
	const SDL_Color border = {162, 100, 118, 255};
	const SDL_Color margin = {190, 162, 143, 255};
	const SDL_Rect outer = {Sint16(x() - 14), Sint16(y() - 14), Uint16(width() + 28), Uint16(height() + 28)};
	const SDL_Rect inner = {Sint16(x() - 10), Sint16(y() - 10), Uint16(width() + 20), Uint16(height() + 20)};
	// The larger rectangle goes first, since it would otherwise cover the margin. At x 100 and
	// width 200 they span 86 to 314 and 90 to 310.
	graphics::draw_rect(outer, border, 255);
	graphics::draw_rect(inner, margin, 255);
}

bool is_dot_name(const std::string& name)
{
	return !name.empty() && name[0] == '.';
}

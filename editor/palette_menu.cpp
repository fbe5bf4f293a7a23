// The side panels' shared pieces: the outline colour, the menus' place and closing, texts held to a width.
#include "editor/palette_menu.hpp"

#include <SDL.h>

#include <algorithm>

#include "core/string_utils.hpp"
#include "graphics/font.hpp"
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

namespace
{

const std::string ellipsis = "...";

bool blank(char c)
{
	return c == ' ' || c == '\t';
}

// How many characters of the face at the size fit in the width: it is monospaced.
std::size_t characters_in(int width, int size)
{
	const int advance = std::max(1, font::char_width(size));
	return std::size_t(std::max(1, width / advance));
}

} // namespace

std::string fitted_text(const std::string& text, int width, int size)
{
	const std::size_t fit = characters_in(width, size);
	const std::size_t line_end = std::min(text.find('\n'), text.size());
	const std::size_t whole = past_characters(text, 0, line_end, fit);
	if (whole == text.size()) {
		return text;
	}
	return text.substr(
	           0, past_characters(text, 0, line_end, fit > ellipsis.size() ? fit - ellipsis.size() : 0)) +
	       ellipsis;
}

std::string wrapped_text(const std::string& text, int width, int max_lines, int size)
{
	const std::size_t fit = characters_in(width, size);
	std::string out;
	std::size_t at = 0;
	for (int line = 0; line < max_lines && at < text.size(); ++line) {
		while (at < text.size() && blank(text[at])) {
			++at;
		}
		const std::size_t newline = std::min(text.find('\n', at), text.size());
		std::size_t end = past_characters(text, at, newline, fit);
		// Broken after the last blank that keeps the line within the width, unless the word fills it.
		if (end < newline && !blank(text[end])) {
			std::size_t b = end;
			while (b > at && !blank(text[b - 1])) {
				--b;
			}
			if (b > at) {
				end = b;
			}
		}
		out += line ? "\n" : "";
		if (line + 1 == max_lines && (end < newline || newline < text.size())) {
			// The last line, with more after it.
			const std::size_t kept = fit > ellipsis.size() ? fit - ellipsis.size() : 0;
			return out + text.substr(at, past_characters(text, at, newline, kept) - at) + ellipsis;
		}
		out += text.substr(at, end - at);
		at = end < newline ? end : newline + 1;
	}
	return out;
}

} // namespace editor_dialogs

// The tooltip registry: one text, rendered once when it is set, drawn by the loops that draw widgets.
#include "gui/tooltip.hpp"

#include "core/asserts.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"

#include <SDL.h>

namespace gui
{

namespace
{

// Built on first use and shared by the functions below; it is set and cleared together with the
// texture, so the two always match.
boost::shared_ptr<std::string>& shown_text()
{
	static boost::shared_ptr<std::string> text;
	return text;
}

graphics::texture& tooltip_texture()
{
	static graphics::texture tex;
	return tex;
}

} // namespace

void set_tooltip(const boost::shared_ptr<std::string>& text)
{
	ASSERT_LOG(text, "empty tooltip text");
	shown_text() = text;
	tooltip_texture() = font::render_text(*text, graphics::color_yellow(), 18);
}

void remove_tooltip(const boost::shared_ptr<std::string>& text)
{
	// Compares the pointers, not the words: a holder whose tooltip has since been replaced cannot
	// take down the newer one, even if both read the same.
	if (shown_text() == text) {
		shown_text().reset();
		tooltip_texture() = graphics::texture();
	}
}

const boost::shared_ptr<std::string>& current_tooltip()
{
	return shown_text();
}

// The box is the text plus 10 pixels on each side. A 100 by 20 text with the pointer at (50, 30)
// gives a 120 by 40 box at (-10, -10), moved to (0, 0).
void tooltip_box(int tw, int th, int mx, int my, int sw, int sh, int* x, int* y)
{
	const int bw = tw + 20, bh = th + 20;
	*x = mx - bw / 2;
	if (*x < 0) {
		*x = 0;
	}
	// Tested last, so a box wider than the screen keeps its right edge visible and x goes
	// negative.
	if (*x > sw - bw) {
		*x = sw - bw;
	}
	*y = my - bh;
	if (*y < 0) {
		*y = 0;
	}
	if (*y > sh - bh) {
		*y = sh - bh;
	}
}

void draw_tooltip()
{
	if (!shown_text()) {
		return;
	}
	int mx = 0, my = 0;
	SDL_GetMouseState(&mx, &my);
	const graphics::texture& tex = tooltip_texture();
	int x = 0, y = 0;
	tooltip_box(tex.width(), tex.height(), mx, my, graphics::screen_width(), graphics::screen_height(), &x,
	            &y);
	// The 20 here and the 10 below must agree with the padding in tooltip_box.
	SDL_Rect box = {Sint16(x), Sint16(y), Uint16(tex.width() + 20), Uint16(tex.height() + 20)};
	graphics::draw_rect(box, graphics::color_black(), 160);
	graphics::blit_texture(tex, x + 10, y + 10, 0);
}

// The statics last until the program exits, so the texture would otherwise be held until then.
void release_tooltip()
{
	shown_text().reset();
	tooltip_texture() = graphics::texture();
}

} // namespace gui

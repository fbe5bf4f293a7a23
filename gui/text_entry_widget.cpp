// The text entry: key editing at a byte cursor, and the text drawn around a white cursor bar.
#include "gui/text_entry_widget.hpp"

#include "graphics/raster.hpp"

#include <GL/gl.h>

namespace gui
{

namespace
{

const int font_size = 2;
const int cursor_w = 2;
const int cursor_h = 28;

} // namespace

text_entry_widget::text_entry_widget() : font_(graphical_font::get("default"))
{
	SDL_EnableUNICODE(1);
}

void text_entry_widget::set_text(const std::string& text)
{
	text_ = text;
	cursor_ = 0;
}

bool text_entry_widget::handle_event(const SDL_Event& event, bool claimed)
{
	if (claimed) {
		return true;
	}
	if (event.type != SDL_KEYDOWN) {
		return false;
	}
	const int length = int(text_.size());
	switch (event.key.keysym.sym) {
	case SDLK_BACKSPACE:
		if (cursor_ > 0) {
			--cursor_;
			text_.erase(std::size_t(cursor_), 1);
		}
		break;
	case SDLK_DELETE:
		if (cursor_ < length) {
			text_.erase(std::size_t(cursor_), 1);
		}
		break;
	case SDLK_RIGHT:
		if (cursor_ < length) {
			++cursor_;
		}
		break;
	case SDLK_LEFT:
		if (cursor_ > 0) {
			--cursor_;
		}
		break;
	default:
		break;
	}
	// The whole value must be printable ASCII: taking its low byte alone would
	// type U+0141 as "A".
	const Uint16 code = event.key.keysym.unicode;
	if (code >= 32 && code <= 126) {
		text_.insert(std::size_t(cursor_), 1, char(code));
		++cursor_;
		return true;
	}
	return false;
}

void text_entry_widget::handle_draw() const
{
	// The font may be registered after the widget was made (a console built
	// before the data was read).
	if (!font_) {
		font_ = graphical_font::get("default");
	}
	const std::string head = text_.substr(0, std::size_t(cursor_));
	const std::string tail = text_.substr(std::size_t(cursor_));
	rect r(x(), y(), 0, 0);
	if (font_) {
		glColor4ub(255, 255, 255, 255);
		r = font_->draw(x(), y(), head, font_size);
	}
	if (cursor_ == 0) {
		r = rect(r.x() - 4, r.y(), 0, 0);
	}
	const SDL_Rect bar = {Sint16(r.x2() + 2), Sint16(y()), Uint16(cursor_w), Uint16(cursor_h)};
	graphics::draw_rect(bar, graphics::color_white(), 255);
	if (font_) {
		font_->draw(r.x2() + 4, y(), tail, font_size);
	}
}

} // namespace gui

// The one-line text entry: UTF-8 editing at a cursor and its drawing.
#include "gui/text_entry_widget.hpp"

#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"
#include "gui/graphical_font.hpp"

#include <GL/gl.h>

namespace gui
{

namespace
{

// Glyph pixels are drawn this many screen pixels wide.
const int font_size = 2;
// Between the box's edge and the text.
const int text_margin = 3;

bool is_continuation_byte(char c)
{
	return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string utf8(Uint16 code_point)
{
	std::string out;
	if (code_point < 0x80) {
		out += static_cast<char>(code_point);
	} else if (code_point < 0x800) {
		out += static_cast<char>(0xC0 | (code_point >> 6));
		out += static_cast<char>(0x80 | (code_point & 0x3F));
	} else {
		out += static_cast<char>(0xE0 | (code_point >> 12));
		out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
		out += static_cast<char>(0x80 | (code_point & 0x3F));
	}
	return out;
}

} // namespace

void text_entry_widget::set_text(const std::string& text)
{
	text_ = text;
	cursor_ = 0;
}

std::size_t text_entry_widget::previous_boundary(std::size_t pos) const
{
	while (pos > 0) {
		--pos;
		if (!is_continuation_byte(text_[pos])) {
			break;
		}
	}
	return pos;
}

std::size_t text_entry_widget::next_boundary(std::size_t pos) const
{
	if (pos < text_.size()) {
		++pos;
	}
	while (pos < text_.size() && is_continuation_byte(text_[pos])) {
		++pos;
	}
	return pos;
}

bool text_entry_widget::process_event(const SDL_Event& event, bool claimed)
{
	if (claimed || event.type != SDL_KEYDOWN) {
		return false;
	}
	switch (event.key.keysym.sym) {
	case SDLK_BACKSPACE:
		if (cursor_ > 0) {
			const std::size_t start = previous_boundary(cursor_);
			text_.erase(start, cursor_ - start);
			cursor_ = start;
		}
		return true;
	case SDLK_DELETE:
		text_.erase(cursor_, next_boundary(cursor_) - cursor_);
		return true;
	case SDLK_LEFT:
		cursor_ = previous_boundary(cursor_);
		return true;
	case SDLK_RIGHT:
		cursor_ = next_boundary(cursor_);
		return true;
	case SDLK_HOME:
		cursor_ = 0;
		return true;
	case SDLK_END:
		cursor_ = text_.size();
		return true;
	default:
		break;
	}
	const Uint16 code_point = event.key.keysym.unicode;
	// Control characters (Return, Escape, Tab...) and DEL are no text.
	if (code_point < 0x20 || code_point == 0x7F) {
		return false;
	}
	const std::string piece = utf8(code_point);
	text_.insert(cursor_, piece);
	cursor_ += piece.size();
	return true;
}

void text_entry_widget::draw() const
{
	if (!visible_) {
		return;
	}
	graphics::draw_rect(rect(x_, y_, w_, h_), graphics::color(0, 0, 0, 160));
	SDL_Rect border = {static_cast<Sint16>(x_), static_cast<Sint16>(y_), static_cast<Uint16>(w_),
	                   static_cast<Uint16>(h_)};
	graphics::draw_hollow_rect(border, graphics::color_white());

	const int tx = x_ + text_margin, ty = y_ + text_margin;
	int cursor_x = tx;
	// Without the font (a game whose data lacks it) the box and cursor still show.
	const const_graphical_font_ptr font = graphical_font::get("default");
	if (font) {
		glColor4ub(255, 255, 255, 255);
		font->draw(tx, ty, text_, font_size);
		cursor_x += font->dimensions(text_.substr(0, cursor_), font_size).w();
	}
	graphics::draw_rect(rect(cursor_x, ty, font_size, h_ - 2 * text_margin),
	                    graphics::color(255, 255, 255, 255));
	glColor4ub(255, 255, 255, 255);
}

} // namespace gui

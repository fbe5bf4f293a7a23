// Labels: translated text rendered once per change, blitted at the widget's corner.
#include "gui/label.hpp"

#include "core/i18n.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"

#include <algorithm>

namespace gui
{

// Renders the translated text when an input changes and only blits the result when drawing.
// Setters store their value, then call the virtual recalculate_texture. dialog_label overrides it
// to render the whole text first, which sets the size, and then swap in the part revealed so far.
label::label(const std::string& text, const SDL_Color& color, int size)
    : text_(i18n::translate(text)), color_(color), size_(size)
{
	render_label();
}

void label::set_text(const std::string& text)
{
	text_ = i18n::translate(text);
	if (fixed_width_) {
		formatted_text_ = text_;
	}
	recalculate_texture();
}

void label::set_color(const SDL_Color& color)
{
	color_ = color;
	recalculate_texture();
}

void label::set_font_size(int size)
{
	size_ = size;
	recalculate_texture();
}

void label::set_fixed_width(bool value)
{
	fixed_width_ = value;
	if (value) {
		formatted_text_ = text_;
	}
	recalculate_texture();
}

void label::set_dim(int w, int h)
{
	if (w == width() && h == height()) {
		return;
	}
	widget::set_dim(w, h);
	if (fixed_width_) {
		formatted_text_ = text_;
	}
	recalculate_texture();
}

void label::handle_draw() const
{
	graphics::blit_texture(texture_, x(), y(), 0);
}

void label::recalculate_texture()
{
	render_label();
}

void label::render_label()
{
	texture_ = font::render_text(current_text(), color_, size_);
	// Goes straight to the base class: this class's own set_dim would start another render.
	widget::set_dim(texture_.width(), texture_.height());
}

dialog_label::dialog_label(const std::string& text, const SDL_Color& color, int size)
    : label(text, color, size)
{
	// The base constructor renders only the full text, so the cut is made here; progress is still
	// 0 and nothing shows.
	reveal();
}

void dialog_label::set_progress(int progress)
{
	progress_ = progress;
	recalculate_texture();
}

void dialog_label::recalculate_texture()
{
	render_label();
	reveal();
}

void dialog_label::reveal()
{
	const std::string& shown = current_text();
	text_length_ = int(shown.size());
	// Clamped to the text: with 12 bytes, a progress of 50 shows 12 and -5 shows none.
	const int n = std::min(std::max(progress_, 0), text_length_);
	replace_texture(n >= 1 ? font::render_text(shown.substr(0, std::size_t(n)), color(), font_size())
	                       : graphics::texture());
}

} // namespace gui

// Bitmap-font labels, sized from the font's measure of their text.
#include "gui/graphical_font_label.hpp"

#include "core/asserts.hpp"

namespace gui
{

graphical_font_label::graphical_font_label(const std::string& text, const std::string& font, int size)
    : text_(text), font_(graphical_font::get(font)), size_(size)
{
	// Checked before resize, which dereferences font_: the lookup gives an empty pointer for an
	// unregistered id.
	ASSERT_LOG(font_, "UNKNOWN FONT: " << font);
	resize();
}

void graphical_font_label::set_text(const std::string& text)
{
	text_ = text;
	resize();
}

void graphical_font_label::handle_draw() const
{
	font_->draw(x(), y(), text_, size_);
}

void graphical_font_label::resize()
{
	// Measured at (0, 0), so only the size counts; handle_draw adds the position at draw time.
	const rect r = font_->dimensions(text_, size_);
	set_dim(r.w(), r.h());
}

} // namespace gui

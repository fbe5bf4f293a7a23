// Section widgets: the section's own blit over the widget's rectangle.
#include "gui/gui_section_widget.hpp"

namespace gui
{

gui_section_widget::gui_section_widget(const std::string& id, int w, int h, int scale)
    : section_(gui_section::get(id)), scale_(scale)
{
	if (w == -1) {
		set_dim(section_->width() / 2 * scale_, section_->height() / 2 * scale_);
	} else {
		set_dim(w, h);
	}
}

void gui_section_widget::set_gui_section(const std::string& id)
{
	section_ = gui_section::get(id);
}

void gui_section_widget::handle_draw() const
{
	if (section_) {
		section_->blit(x(), y(), width(), height());
	}
}

} // namespace gui

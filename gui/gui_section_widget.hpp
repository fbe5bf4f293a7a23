// A GUI section stretched over the widget: check marks, scroll-bar pieces, the editor's tool icons.
#pragma once

#include "gui/gui_section.hpp"
#include "gui/widget.hpp"

#include <string>

namespace gui
{

class gui_section_widget : public widget
{
  public:
	// A width of -1 sizes the widget to the section's rectangle times scale;
	// an unknown id stops the program.
	gui_section_widget(const std::string& id, int w = -1, int h = -1, int scale = 1);
	// Keeps the widget's size.
	void set_gui_section(const std::string& id);
	const const_gui_section_ptr& section() const { return section_; }
	void handle_draw() const override;

  private:
	const_gui_section_ptr section_;
	int scale_;
};

} // namespace gui

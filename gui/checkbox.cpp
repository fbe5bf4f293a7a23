// Check boxes: a new label for the new state at every click, the old size kept.
#include "gui/checkbox.hpp"

#include "gui/graphical_font_label.hpp"
#include "gui/grid_widget.hpp"
#include "gui/gui_section_widget.hpp"

namespace gui
{

// Hands the button a click handler of its own, which flips the state, rebuilds the label and then
// calls the caller's handler. The label builder is static because it runs before the checkbox's
// members exist.
checkbox::checkbox(const std::string& text, bool ticked, boost::function<void(bool)> onclick,
                   BUTTON_RESOLUTION resolution)
    : button(
          create_checkbox_widget(text, ticked), [this] { on_click(); }, BUTTON_STYLE_NORMAL, resolution),
      label_text_(text), onclick_(onclick), ticked_(ticked)
{
}

widget_ptr checkbox::create_checkbox_widget(const std::string& text, bool ticked)
{
	grid_ptr g(new grid(2));
	g->set_hpad(12);
	g->add_col(
	    widget_ptr(new gui_section_widget(ticked ? "checkbox_ticked" : "checkbox_unticked", -1, -1, 2)));
	g->add_col(widget_ptr(new graphical_font_label(text, "door_label", 2)));
	return g;
}

void checkbox::on_click()
{
	ticked_ = !ticked_;
	// set_label resizes the button to fit the new label, so a size set from outside would be lost
	// without saving it here and restoring it below.
	const int w = width(), h = height();
	set_label(create_checkbox_widget(label_text_, ticked_));
	set_dim(w, h);
	onclick_(ticked_);
}

} // namespace gui

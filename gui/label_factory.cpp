// Labels of a fixed colour and size, with or without a tooltip.
#include "gui/label_factory.hpp"

#include "gui/label.hpp"

namespace gui
{

widget_ptr label_factory::create(const std::string& text) const
{
	return widget_ptr(new label(text, color_, size_));
}

widget_ptr label_factory::create(const std::string& text, const std::string& tooltip) const
{
	const widget_ptr w = create(text);
	w->set_tooltip(tooltip);
	return w;
}

} // namespace gui

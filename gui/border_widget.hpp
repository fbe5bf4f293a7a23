// A child framed by a border of one colour: the editor's lists mark their selected entry with it.
#pragma once

#include "graphics/color_utils.hpp"
#include "gui/widget.hpp"

namespace gui
{

// The size is fixed at construction: the child's plus the border on each side.
class border_widget : public widget
{
  public:
	border_widget(const widget_ptr& child, const graphics::color& color, int border_size = 2);
	void handle_draw() const override;
	// The child claims what it claims, seeing coordinates relative to the border.
	bool handle_event(const SDL_Event& event, bool claimed) override;
	const widget_ptr& child() const { return child_; }
	const graphics::color& color() const { return color_; }
	void set_color(const graphics::color& color) { color_ = color; }

  private:
	widget_ptr child_;
	graphics::color color_;
	int border_size_;
};

} // namespace gui

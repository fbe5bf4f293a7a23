// A horizontal slider from 0.0 to 1.0: a track of three GUI sections and a knob dragged with the mouse.
#pragma once

#include "gui/gui_section.hpp"
#include "gui/widget.hpp"

#include <boost/function.hpp>

namespace gui
{

// Every change of position made by a drag reaches the handler at once.
class slider : public widget
{
  public:
	// width is the track's length in pixels, at least 1 (the position is
	// divided by it): a narrower slider is refused.
	slider(int width, boost::function<void(float)> onchange, float position = 0.0f);

	float position() const { return position_; }
	bool dragging() const { return dragging_; }
	// The knob's grab zone, wider than the knob.
	bool in_button(int px, int py) const;
	// The knob's centre in the holder's frame.
	int knob_centre() const;

	void handle_draw() const override;
	bool handle_event(const SDL_Event& event, bool claimed) override;

  private:
	int width_;
	boost::function<void(float)> onchange_;
	bool dragging_ = false;
	float position_;
	const_gui_section_ptr slider_left_;
	const_gui_section_ptr slider_right_;
	const_gui_section_ptr slider_middle_;
	const_gui_section_ptr slider_button_;
};

} // namespace gui

// The clickable widget: a label centred over a frame that follows the pointer (normal, focus, pressed).
#pragma once

#include "gui/framed_gui_element.hpp"
#include "gui/widget.hpp"

#include <boost/function.hpp>

namespace gui
{

// The frame set: "regular_button*" or "default_button*"; any value but 1 is the regular set.
enum BUTTON_STYLE { BUTTON_STYLE_NORMAL = 0, BUTTON_STYLE_DEFAULT = 1 };
// The frame scale: any value but 0 draws corners and edges at twice their size.
enum BUTTON_RESOLUTION { BUTTON_RESOLUTION_NORMAL = 0, BUTTON_RESOLUTION_DOUBLE = 1 };

// A click is a release inside after a press that started inside; it calls the
// handler after the focus frame is shown, so the handler may replace the label
// or close the dialog.
class button : public widget
{
  public:
	button(const widget_ptr& label, boost::function<void()> onclick, BUTTON_STYLE style = BUTTON_STYLE_NORMAL,
	       BUTTON_RESOLUTION resolution = BUTTON_RESOLUTION_NORMAL);

	// Sizes the button to the label plus 20 by 8.
	void set_label(const widget_ptr& label);
	const widget_ptr& label() const { return label_; }
	// Strictly inside: the edge lines are outside.
	bool in_button(int x, int y) const;
	const const_framed_gui_element_ptr& current_frame() const { return current_frame_; }
	bool pressed() const { return down_; }

	void handle_draw() const override;
	bool handle_event(const SDL_Event& event, bool claimed) override;

  private:
	BUTTON_RESOLUTION resolution_;
	BUTTON_STYLE style_;
	widget_ptr label_;
	boost::function<void()> onclick_;
	bool down_ = false;
	const_framed_gui_element_ptr normal_frame_;
	const_framed_gui_element_ptr pressed_frame_;
	const_framed_gui_element_ptr focus_frame_;
	const_framed_gui_element_ptr current_frame_;
};

typedef boost::shared_ptr<button> button_ptr;

} // namespace gui

// Buttons: the press, focus and click rules, and the label re-centred at every draw.
#include "gui/button.hpp"

#include "core/asserts.hpp"

namespace gui
{

// Loads three frames for one style and drives a button from mouse events. current_frame_ is both
// what is drawn and part of the click test: a release calls the handler only if the pressed frame
// is showing. down_ remembers the press while the pointer wanders, so motion can bring the pressed
// frame back.
button_frames::button_frames(BUTTON_STYLE style)
{
	const bool regular = style != BUTTON_STYLE_DEFAULT;
	normal = framed_gui_element::get(regular ? "regular_button" : "default_button");
	pressed = framed_gui_element::get(regular ? "regular_button_pressed" : "default_button_pressed");
	focus = framed_gui_element::get(regular ? "regular_button_focus" : "default_button_focus");
}

void draw_framed_label(const widget& w, const widget_ptr& label, const framed_gui_element& frame,
                       BUTTON_RESOLUTION resolution)
{
	ASSERT_LOG(label, "a button without a label");
	// Each half is rounded down on its own: a button at x 100, 70 wide, puts a label 50 wide at
	// 100 + 35 - 25 = 110.
	label->set_loc(w.x() + w.width() / 2 - label->width() / 2, w.y() + w.height() / 2 - label->height() / 2);
	frame.blit(w.x(), w.y(), w.width(), w.height(), resolution != BUTTON_RESOLUTION_NORMAL);
	label->draw();
}

button::button(const widget_ptr& label, boost::function<void()> onclick, BUTTON_STYLE style,
               BUTTON_RESOLUTION resolution)
    : resolution_(resolution), style_(style), label_(label), onclick_(onclick), frames_(style),
      current_frame_(frames_.normal)
{
	set_label(label);
}

void button::set_label(const widget_ptr& label)
{
	ASSERT_LOG(label, "a button without a label");
	label_ = label;
	set_dim(label_->width() + 20, label_->height() + 8);
}

bool button::in_button(int px, int py) const
{
	// At x 10 and width 20, px from 11 to 29 is inside.
	return px > x() && px < x() + width() && py > y() && py < y() + height();
}

void button::handle_draw() const
{
	draw_framed_label(*this, label_, *current_frame_, resolution_);
}

bool button::handle_event(const SDL_Event& event, bool claimed)
{
	// A claimed release cannot click: the frame is normal by the time the release case tests it.
	if (claimed) {
		current_frame_ = frames_.normal;
		down_ = false;
	}
	switch (event.type) {
	case SDL_MOUSEMOTION:
		if (in_button(mouse_x(event), mouse_y(event))) {
			current_frame_ = down_ ? frames_.pressed : frames_.focus;
		} else {
			current_frame_ = frames_.normal;
		}
		return claimed;
	case SDL_MOUSEBUTTONDOWN:
		if (in_button(mouse_x(event), mouse_y(event))) {
			current_frame_ = frames_.pressed;
			down_ = true;
		}
		return claimed;
	case SDL_MOUSEBUTTONUP:
		// Reached when the press began elsewhere or the pointer has moved out. Dragging out and
		// back in restores the pressed frame, so that release still clicks.
		if (current_frame_ != frames_.pressed) {
			down_ = false;
			return claimed;
		}
		down_ = false;
		if (in_button(mouse_x(event), mouse_y(event))) {
			current_frame_ = frames_.focus;
			onclick_();
			return true;
		}
		current_frame_ = frames_.normal;
		return claimed;
	default:
		return claimed;
	}
}

} // namespace gui

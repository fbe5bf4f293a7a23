// Buttons: the press, focus and click rules, and the label re-centred at every draw.
#include "gui/button.hpp"

#include "core/asserts.hpp"

namespace gui
{

namespace
{

struct frame_set {
	const char* normal;
	const char* pressed;
	const char* focus;
};

const frame_set regular_frames = {"regular_button", "regular_button_pressed", "regular_button_focus"};
const frame_set default_frames = {"default_button", "default_button_pressed", "default_button_focus"};

} // namespace

button::button(const widget_ptr& label, boost::function<void()> onclick, BUTTON_STYLE style,
               BUTTON_RESOLUTION resolution)
    : resolution_(resolution), style_(style), label_(label), onclick_(onclick)
{
	const frame_set& frames = style_ == BUTTON_STYLE_DEFAULT ? default_frames : regular_frames;
	normal_frame_ = framed_gui_element::get(frames.normal);
	pressed_frame_ = framed_gui_element::get(frames.pressed);
	focus_frame_ = framed_gui_element::get(frames.focus);
	current_frame_ = normal_frame_;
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
	return px > x() && px < x() + width() && py > y() && py < y() + height();
}

void button::handle_draw() const
{
	ASSERT_LOG(label_, "a button without a label");
	label_->set_loc(x() + width() / 2 - label_->width() / 2, y() + height() / 2 - label_->height() / 2);
	current_frame_->blit(x(), y(), width(), height(), resolution_ != BUTTON_RESOLUTION_NORMAL);
	label_->draw();
}

bool button::handle_event(const SDL_Event& event, bool claimed)
{
	if (claimed) {
		current_frame_ = normal_frame_;
		down_ = false;
	}
	switch (event.type) {
	case SDL_MOUSEMOTION:
		if (in_button(event.motion.x, event.motion.y)) {
			current_frame_ = down_ ? pressed_frame_ : focus_frame_;
		} else {
			current_frame_ = normal_frame_;
		}
		return claimed;
	case SDL_MOUSEBUTTONDOWN:
		if (in_button(event.button.x, event.button.y)) {
			current_frame_ = pressed_frame_;
			down_ = true;
		}
		return claimed;
	case SDL_MOUSEBUTTONUP:
		if (current_frame_ != pressed_frame_) {
			down_ = false;
			return claimed;
		}
		down_ = false;
		if (in_button(event.button.x, event.button.y)) {
			current_frame_ = focus_frame_;
			onclick_();
			return true;
		}
		current_frame_ = normal_frame_;
		return claimed;
	default:
		return claimed;
	}
}

} // namespace gui

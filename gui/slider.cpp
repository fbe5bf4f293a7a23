// Sliders: the track and knob drawn at twice their art's size, and the knob dragged along the track.
#include "gui/slider.hpp"

#include "core/asserts.hpp"

#include <algorithm>

namespace gui
{

slider::slider(int width, boost::function<void(float)> onchange, float position)
    : width_(width), onchange_(onchange), position_(position),
      slider_left_(gui_section::get("slider_side_left")),
      slider_right_(gui_section::get("slider_side_right")), slider_middle_(gui_section::get("slider_middle")),
      slider_button_(gui_section::get("slider_button"))
{
	// A drag divides by width_; at 0 that would be 0 / 0, which is not a number.
	ASSERT_LOG(width_ >= 1, "a slider's track must be at least 1 pixel long, not " << width_);
	// Counts the left cap twice, so both caps are taken to be equally wide.
	widget::set_dim(width_ + 2 * slider_left_->width(), slider_button_->height());
}

// With x 100, a left cap of 10, a track of 200 and position 0.5, this gives 210.
int slider::knob_centre() const
{
	return int(float(x() + slider_left_->width()) + float(width_) * position_);
}

bool slider::in_button(int px, int py) const
{
	const int c = knob_centre();
	return px > c - 40 && px < c + slider_button_->width() + 40 && py > y() - 10 && py < y() + height() + 10;
}

void slider::handle_draw() const
{
	const int lw = slider_left_->width();
	const int ty = y() + height() / 2 - slider_middle_->height() / 2;
	slider_left_->blit(x(), ty, lw, slider_left_->height());
	slider_middle_->blit(x() + lw, ty, width_, slider_middle_->height());
	slider_right_->blit(x() + width_ + lw, ty, slider_right_->width(), slider_right_->height());
	// Half the knob's width is taken off so that its middle lands on knob_centre().
	const int knob_x = int(float(x() + lw) + float(width_) * position_ - float(slider_button_->width() / 2));
	slider_button_->blit(knob_x, y(), slider_button_->width(), slider_button_->height());
}

bool slider::handle_event(const SDL_Event& event, bool claimed)
{
	// An event claimed elsewhere ends a drag in progress.
	if (claimed) {
		dragging_ = false;
	}
	switch (event.type) {
	case SDL_MOUSEBUTTONDOWN:
		if (in_button(mouse_x(event), mouse_y(event))) {
			dragging_ = true;
		}
		return claimed;
	case SDL_MOUSEMOTION:
		if (dragging_) {
			// Clamped to the track, so a pointer beyond either end gives exactly 0.0 or 1.0; 50
			// pixels along a track of 200 gives 0.25.
			const int rel = std::min(std::max(mouse_x(event) - x() - slider_left_->width(), 0), width_);
			const float p = float(rel) / float(width_);
			if (p != position_) {
				// Stored before the call, so a handler that reads position() sees the new value.
				position_ = p;
				onchange_(p);
			}
		}
		return claimed;
	case SDL_MOUSEBUTTONUP:
		// Only the release that ends a drag is claimed here; presses and motion pass on with
		// claimed unchanged.
		if (dragging_) {
			dragging_ = false;
			return true;
		}
		return claimed;
	default:
		return claimed;
	}
}

} // namespace gui

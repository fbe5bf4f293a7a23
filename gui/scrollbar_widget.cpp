// Scroll bars: the layout of the six pieces, arrow and track clicks, and handle drags in whole steps.
#include "gui/scrollbar_widget.hpp"

#include "gui/gui_section_widget.hpp"

#include <algorithm>

namespace gui
{

namespace
{

// Turns clicks and drags into a window position within a total range and reports it through the
// handler. The owner sets range, position and step, then calls set_dim, which places the pieces;
// set_range alone does not move them. User input takes the same path: move_to bounds the position,
// set_dim lays the pieces out again, and the handler gets the result.
const std::string up_arrow_id = "scrollbar-vertical-up-arrow";
const std::string down_arrow_id = "scrollbar-vertical-down-arrow";
const std::string handle_middle_id = "scrollbar-vertical-handle-middle";
const std::string handle_bottom_id = "scrollbar-vertical-handle-bottom";
const std::string handle_top_id = "scrollbar-vertical-handle-top";
const std::string background_id = "scrollbar-vertical-background";

widget_ptr piece(const std::string& id)
{
	return widget_ptr(new gui_section_widget(id, -1, -1, 1));
}

} // namespace

scrollbar_widget::scrollbar_widget(boost::function<void(int)> handler)
    : handler_(handler), up_arrow_(piece(up_arrow_id)), down_arrow_(piece(down_arrow_id)),
      handle_middle_(piece(handle_middle_id)), handle_bottom_(piece(handle_bottom_id)),
      handle_top_(piece(handle_top_id)), background_(piece(background_id))
{
}

void scrollbar_widget::set_range(int total_height, int window_height)
{
	range_ = total_height;
	window_size_ = window_height;
	// A shrunken range pulls the position back: total 1000 and window 250 allow 750 at most.
	if (window_pos_ > total_height - window_height) {
		window_pos_ = total_height - window_height;
	}
}

void scrollbar_widget::set_loc(int x, int y)
{
	widget::set_loc(x, y);
	// The pieces have screen positions of their own, so a move must lay them out again.
	set_dim(width(), height());
}

// Ignores the width asked for: the bar is as wide as its up arrow.
void scrollbar_widget::set_dim(int, int h)
{
	const int x = this->x(), y = this->y();
	const int up = up_arrow_->height(), down = down_arrow_->height(), bottom = handle_bottom_->height();
	up_arrow_->set_loc(x, y);
	down_arrow_->set_loc(x, y + h - down);
	background_->set_loc(x, y + up);
	const int bar = h - down - up;
	background_->set_dim(background_->width(), bar);
	if (range_ != 0) {
		// Multiplying first keeps the integer division from losing the fraction. With a bar of
		// 200, range 1000, window 250 and position 500, the handle starts at 100 and is 50 long.
		const int p = bar * window_pos_ / range_;
		const int s = bar * window_size_ / range_;
		handle_middle_->set_loc(x, y + up + p);
		handle_middle_->set_dim(handle_middle_->width(), s);
		handle_top_->set_loc(x, y + up + p);
		handle_bottom_->set_loc(x, y + p + s + 1 + down - bottom);
	}
	widget::set_dim(up_arrow_->width(), h);
}

void scrollbar_widget::handle_draw() const
{
	up_arrow_->draw();
	down_arrow_->draw();
	background_->draw();
	handle_middle_->draw();
	handle_bottom_->draw();
	handle_top_->draw();
}

void scrollbar_widget::move_to(int pos)
{
	// Expects a range no smaller than the window; otherwise the upper bound is negative and wins.
	window_pos_ = std::min(std::max(pos, 0), range_ - window_size_);
}

bool scrollbar_widget::handle_event(const SDL_Event& event, bool claimed)
{
	if (claimed) {
		return true;
	}
	switch (event.type) {
	case SDL_MOUSEBUTTONUP:
		dragging_ = false;
		return false;
	case SDL_MOUSEMOTION: {
		// No button is down, so a drag whose release never got here, for example because another
		// widget claimed it, ends now.
		if (SDL_GetMouseState(nullptr, nullptr) == 0) {
			dragging_ = false;
			return false;
		}
		const int track = height() - up_arrow_->height() - down_arrow_->height();
		// No track between the arrows: there is nothing to drag along.
		if (!dragging_ || track <= 0) {
			return false;
		}
		// Measured from where the drag began, so rounding does not add up over many motions. On a
		// track of 200 with range 1000, 30 pixels from position 500 give 650.
		int pos = drag_start_pos_ + (mouse_y(event) - drag_anchor_y_) * range_ / track;
		// Whole steps only: 650 with a step of 40 becomes 640. A step of 0 would divide by zero.
		if (step_ != 0) {
			pos = (pos / step_) * step_;
		}
		move_to(pos);
		set_dim(width(), height());
		handler_(window_pos_);
		return false;
	}
	case SDL_MOUSEBUTTONDOWN: {
		const int px = mouse_x(event), py = mouse_y(event);
		if (px < x() || px > x() + width() || py < y() || py > y() + height()) {
			return false;
		}
		const int before = window_pos_;
		int pos = window_pos_;
		if (py < up_arrow_->y() + up_arrow_->height()) {
			pos -= step_;
		} else if (py > down_arrow_->y()) {
			pos += step_;
		} else if (py < handle_middle_->y()) {
			// A page is the window less one step, so a strip of the old view stays visible: window
			// 250 and step 40 move by 210.
			pos -= window_size_ - step_;
		} else if (py > handle_middle_->y() + handle_middle_->height()) {
			pos += window_size_ - step_;
		} else {
			dragging_ = true;
			drag_start_pos_ = window_pos_;
			drag_anchor_y_ = py;
		}
		move_to(pos);
		// At either end a click may change nothing; the handler is then not called, but the click
		// still counts as claimed.
		if (window_pos_ != before) {
			set_dim(width(), height());
			handler_(window_pos_);
		}
		return true;
	}
	default:
		return false;
	}
}

} // namespace gui

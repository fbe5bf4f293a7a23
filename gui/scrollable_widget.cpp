// Scrollable widgets: the scroll bar kept in step with the widget's size, position and offset.
#include "gui/scrollable_widget.hpp"

namespace gui
{

// Keeps a scroll bar while the content is taller than the widget, and hands it drawing and events.
// A move of the bar comes back through set_yscroll to on_set_yscroll, where a subclass can react.
// Calling set_yscroll directly leaves the bar's handle as it was until update_scrollbar runs.
void scrollable_widget::set_yscroll(int pos)
{
	const int old = yscroll_;
	yscroll_ = pos;
	on_set_yscroll(old, yscroll_);
}

void scrollable_widget::set_virtual_height(int h)
{
	virtual_height_ = h;
	update_scrollbar();
}

void scrollable_widget::update_scrollbar()
{
	if (height() >= virtual_height_) {
		scrollbar_.reset();
		return;
	}
	if (!scrollbar_) {
		// The handler holds a bare this, so the bar must not be used after the widget is gone.
		scrollbar_.reset(new scrollbar_widget([this](int pos) { set_yscroll(pos); }));
	}
	scrollbar_->set_step(scroll_step_);
	scrollbar_->set_range(virtual_height_, height());
	scrollbar_->set_window_pos(yscroll_);
	scrollbar_->set_loc(x() + width(), y());
	// Last, because it lays out the handle from the range and position set above.
	scrollbar_->set_dim(10, height());
}

void scrollable_widget::set_loc(int x, int y)
{
	widget::set_loc(x, y);
	if (scrollbar_) {
		scrollbar_->set_loc(x + width(), y);
	}
}

void scrollable_widget::set_dim(int w, int h)
{
	widget::set_dim(w, h);
	update_scrollbar();
}

void scrollable_widget::handle_draw() const
{
	if (scrollbar_) {
		scrollbar_->draw();
	}
}

bool scrollable_widget::handle_event(const SDL_Event& event, bool claimed)
{
	return scrollbar_ ? scrollbar_->process_event(event, claimed) : claimed;
}

void scrollable_widget::on_set_yscroll(int, int) {}

} // namespace gui

// The base of widgets taller inside than they show: a vertical offset and a scroll bar while the content does
// not fit.
#pragma once

#include "gui/scrollbar_widget.hpp"
#include "gui/widget.hpp"

namespace gui
{

class scrollable_widget : public widget
{
  public:
	scrollable_widget() = default;

	// Stores the offset unbounded and tells on_set_yscroll; the scroll bar's handler.
	void set_yscroll(int pos);
	void set_virtual_height(int h);
	// Reaches the scroll bar at the next update_scrollbar.
	void set_scroll_step(int step) { scroll_step_ = step; }
	// Makes, updates or drops the scroll bar, which stands right of the widget.
	void update_scrollbar();
	int yscroll() const { return yscroll_; }
	int virtual_height() const { return virtual_height_; }
	const scrollbar_widget_ptr& scrollbar() const { return scrollbar_; }

	void set_loc(int x, int y) override;
	void set_dim(int w, int h) override;
	void handle_draw() const override;
	bool handle_event(const SDL_Event& event, bool claimed) override;

  protected:
	virtual void on_set_yscroll(int old_pos, int new_pos);

  private:
	int yscroll_ = 0;
	int virtual_height_ = 0;
	int scroll_step_ = 0;
	scrollbar_widget_ptr scrollbar_;
};

} // namespace gui

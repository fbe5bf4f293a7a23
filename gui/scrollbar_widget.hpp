// The vertical scroll bar: arrows, track and a handle drawn from GUI sections, turning clicks and drags into
// a position.
#pragma once

#include "gui/widget.hpp"

#include <boost/function.hpp>

namespace gui
{

// Every change made by the user keeps 0 <= position <= range - window and is
// reported through the handler.
class scrollbar_widget : public widget
{
  public:
	explicit scrollbar_widget(boost::function<void(int)> handler);

	// Lowers the position to total - window when it lies above.
	void set_range(int total_height, int window_height);
	void set_window_pos(int pos) { window_pos_ = pos; }
	void set_step(int step) { step_ = step; }
	int window_pos() const { return window_pos_; }
	bool dragging() const { return dragging_; }
	// The handle's middle piece, for tests and layouts that read it.
	const widget_ptr& handle() const { return handle_middle_; }

	void set_loc(int x, int y) override;
	// Lays the pieces out for height h; the width is the up arrow's.
	void set_dim(int w, int h) override;
	void handle_draw() const override;
	bool handle_event(const SDL_Event& event, bool claimed) override;

  private:
	void move_to(int pos);

	boost::function<void(int)> handler_;
	widget_ptr up_arrow_, down_arrow_, handle_middle_, handle_bottom_, handle_top_, background_;
	int window_pos_ = 0;
	int window_size_ = 0;
	int range_ = 0;
	int step_ = 0;
	bool dragging_ = false;
	int drag_start_pos_ = 0;
	int drag_anchor_y_ = 0;
};

typedef boost::shared_ptr<scrollbar_widget> scrollbar_widget_ptr;

} // namespace gui
